// SPDX-License-Identifier: LGPL-2.1-or-later
// The driver of the replay build (any compiler, without libFuzzer): runs a fuzz target once on
// each file named on the command line, and on every file of each directory named, e.g. to
// reproduce a failing input under a debugger or valgrind.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int runFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray data = file.readAll();
    std::printf("running %s (%d bytes)\n", qPrintable(path), int(data.size()));
    std::fflush(stdout); // a report of a fault follows the name of its input
    LLVMFuzzerTestOneInput(
        reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo(path).isDir()) {
            failures += runFile(path);
            continue;
        }
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            failures += runFile(it.next());
    }
    return failures ? 1 : 0;
}
