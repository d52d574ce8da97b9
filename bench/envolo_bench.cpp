// SPDX-License-Identifier: LGPL-2.1-or-later
// Times parsing, reading and writing whole messages with Envolo over a generated workload;
// gmime_bench does the same tasks with GMime.
#include "benchharness.h"
#include "envolotasks.h"

#include <QByteArray>
#include <QVector>

namespace {

class EnvoloLibrary : public Bench::Library
{
public:
    const char *name() const override { return "envolo"; }

    void addMessage(const char *data, std::size_t size) override
    {
        // This QByteArray constructor copies the bytes, so the caller may reuse its buffer
        // afterwards.
        messages.append(QByteArray(data, int(size)));
    }

    void runPass(Bench::Task task, Bench::Counts &counts) override
    {
        for (const QByteArray &bytes : qAsConst(messages))
            EnvoloBench::runTask(task, bytes, counts);
    }

private:
    QVector<QByteArray> messages;
};

} // namespace

int main(int argc, char **argv)
{
    EnvoloLibrary library;
    return Bench::run(argc, argv, library);
}
