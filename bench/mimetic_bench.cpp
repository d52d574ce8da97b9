// SPDX-License-Identifier: LGPL-2.1-or-later
// A second yardstick: the tasks of envolo_bench done with mimetic, a MIME splitter that reads
// the heads as raw fields and interprets no header it is not asked about.
#include "benchharness.h"

#include <mimetic/mimetic.h>

#include <iterator>
#include <sstream>

namespace {

// Holds the messages as strings and builds a fresh mimetic entity from each one on every pass, so
// the parse is timed with whatever the task adds. A full read walks the parts, decodes each leaf
// into a temporary string and looks at three header fields; a round trip streams the entity into
// memory and takes the length. Only sizes and counts leave a pass.
class MimeticLibrary : public Bench::Library
{
public:
    const char *name() const override { return "mimetic"; }

    void addMessage(const char *data, std::size_t size) override
    {
        messages.emplace_back(data, size);
    }

    void runPass(Bench::Task task, Bench::Counts &counts) override
    {
        for (const std::string &bytes : messages) {
            mimetic::MimeEntity message(bytes.begin(), bytes.end());
            if (task == Bench::Task::Full) {
                readAll(message, counts);
            } else if (task == Bench::Task::Roundtrip) {
                std::ostringstream out;
                out << message;
                // The write position of the fresh stream is the number of bytes written.
                counts.outputBytes += std::uint64_t(out.tellp());
            }
        }
    }

private:
    static void readAll(mimetic::MimeEntity &message, Bench::Counts &counts)
    {
        decodeLeaves(message, counts);
        const mimetic::Header &head = message.header();
        if (!head.subject().empty())
            ++counts.subjects;
        if (head.hasField("From"))
            counts.mailboxes += std::uint64_t(head.from().size());
        // Any non-empty text counts; nothing here checks that it is a valid date.
        if (head.hasField("Date") && !head.field("Date").value().empty())
            ++counts.dates;
    }

    // mimetic splits multiparts only; an attached message stays one leaf.
    static void decodeLeaves(mimetic::MimeEntity &entity, Bench::Counts &counts)
    {
        // An entity without parts is a leaf, and that includes a multipart in which no part was
        // found.
        mimetic::MimeEntityList &parts = entity.body().parts();
        if (!parts.empty()) {
            for (mimetic::MimeEntity *part : parts)
                decodeLeaves(*part, counts);
            return;
        }
        ++counts.leaves;
        const std::string &body = entity.body();
        const mimetic::istring &mechanism = entity.header().contentTransferEncoding().mechanism();
        std::string decoded;
        // Four base64 characters give at most three bytes, so the encoded size is room enough and
        // the appends need not reallocate.
        decoded.reserve(body.size());
        // The istring type compares without regard to case, so "BASE64" matches too.
        if (mechanism == "base64") {
            mimetic::Base64::Decoder decoder;
            mimetic::decode(body.begin(), body.end(), decoder, std::back_inserter(decoded));
        } else if (mechanism == "quoted-printable") {
            mimetic::QP::Decoder decoder;
            mimetic::decode(body.begin(), body.end(), decoder, std::back_inserter(decoded));
        } else {
            // Any other mechanism, or none, means the body is taken as it stands; the copy keeps
            // the work comparable to decoding.
            decoded = body;
        }
        counts.decodedBytes += std::uint64_t(decoded.size());
    }

    std::vector<std::string> messages;
};

} // namespace

int main(int argc, char **argv)
{
    MimeticLibrary library;
    return Bench::run(argc, argv, library);
}
