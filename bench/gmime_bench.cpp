// SPDX-License-Identifier: LGPL-2.1-or-later
// The reference side of the comparison: the tasks of envolo_bench done with GMime 3.
#include "benchharness.h"

#include <gmime/gmime.h>

namespace {

// Keeps each added message as a byte array and parses it anew on every pass, so that the cost of
// parsing is part of each task. A tree lives for one turn of the loop in runPass: parse builds it,
// readAll or writeOut works on it if the task asks for that, and then it is released. The byte
// arrays stay until the destructor. Results are added to the caller's counts, which are not reset
// here.
class GMimeLibrary : public Bench::Library
{
public:
    GMimeLibrary() { g_mime_init(); }
    ~GMimeLibrary() override
    {
        // The arrays go first, then the library is shut down; this matches the constructor, which
        // starts GMime before any message is added.
        for (GByteArray *message : messages)
            g_byte_array_unref(message);
        g_mime_shutdown();
    }

    const char *name() const override { return "gmime"; }

    void addMessage(const char *data, std::size_t size) override
    {
        // The array takes a copy, so the caller's buffer need not outlive this call.
        GByteArray *message = g_byte_array_sized_new(guint(size));
        g_byte_array_append(message, reinterpret_cast<const guint8 *>(data), guint(size));
        messages.push_back(message);
    }

    void runPass(Bench::Task task, Bench::Counts &counts) override
    {
        for (GByteArray *bytes : messages) {
            GMimeMessage *message = parse(bytes);
            // A message that yields no tree adds nothing to the counts, and the pass goes on with
            // the next one.
            if (!message)
                continue;
            if (task == Bench::Task::Full)
                readAll(message, counts);
            else if (task == Bench::Task::Roundtrip)
                counts.outputBytes += writeOut(message);
            g_object_unref(message);
        }
    }

private:
    static GMimeMessage *parse(GByteArray *bytes)
    {
        // The stream only borrows the bytes, as Envolo's implicitly shared QByteArray does.
        GMimeStream *stream = g_mime_stream_mem_new_with_byte_array(bytes);
        // With ownership off, releasing the stream leaves the array intact for the next pass and
        // for the destructor.
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream), FALSE);
        GMimeParser *parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
        g_object_unref(parser);
        g_object_unref(stream);
        return message;
    }

    static void readAll(GMimeMessage *message, Bench::Counts &counts)
    {
        decodeLeaves(g_mime_message_get_mime_part(message), counts);
        const char *subject = g_mime_message_get_subject(message);
        if (subject && *subject)
            ++counts.subjects;
        GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
        if (GMimeHeader *from = g_mime_header_list_get_header(headers, "From")) {
            // The raw value is parsed here on each call, which yields a new list that has to be
            // released below.
            if (InternetAddressList *list
                = internet_address_list_parse(nullptr, g_mime_header_get_raw_value(from))) {
                counts.mailboxes += countMailboxes(list);
                g_object_unref(list);
            }
        }
        if (g_mime_message_get_date(message))
            ++counts.dates;
    }

    // Every leaf of the tree, descending into attached messages as Envolo's contents list does.
    static void decodeLeaves(GMimeObject *object, Bench::Counts &counts)
    {
        if (!object)
            return;
        // The wrapper itself is not counted: an attached message with two text parts adds two
        // leaves, and one without content adds none.
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (inner)
                decodeLeaves(g_mime_message_get_mime_part(inner), counts);
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(object);
            const int n = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < n; ++i)
                decodeLeaves(g_mime_multipart_get_part(multipart, i), counts);
            return;
        }
        if (!GMIME_IS_PART(object))
            return;
        // Counted before the content is looked at, so a part without content is still a leaf, of
        // zero bytes.
        ++counts.leaves;
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
        if (!content)
            return;
        GMimeStream *out = g_mime_stream_mem_new();
        // Writing through the wrapper undoes the transfer encoding: a base64 body "QUJD" adds 3
        // bytes, not 4.
        g_mime_data_wrapper_write_to_stream(content, out);
        counts.decodedBytes += g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out))->len;
        g_object_unref(out);
    }

    static std::uint64_t countMailboxes(InternetAddressList *list)
    {
        std::uint64_t n = 0;
        const int count = internet_address_list_length(list);
        for (int i = 0; i < count; ++i) {
            InternetAddress *address = internet_address_list_get_address(list, i);
            if (INTERNET_ADDRESS_IS_GROUP(address))
                n += countMailboxes(
                    internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)));
            else
                ++n;
        }
        return n;
    }

    static std::uint64_t writeOut(GMimeMessage *message)
    {
        char *text = g_mime_object_to_string(GMIME_OBJECT(message), nullptr);
        const std::uint64_t n = text ? std::strlen(text) : 0;
        g_free(text);
        return n;
    }

    std::vector<GByteArray *> messages;
};

} // namespace

int main(int argc, char **argv)
{
    GMimeLibrary library;
    return Bench::run(argc, argv, library);
}
