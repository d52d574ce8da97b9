// SPDX-License-Identifier: LGPL-2.1-or-later
// Inputs shared by the micro benchmarks: a head as real mail carries it (trace lines,
// signatures, encoded words, folded values), address lists, and multipart bodies.
#ifndef ENVOLO_BENCH_BENCHDATA_H
#define ENVOLO_BENCH_BENCHDATA_H

#include <QByteArray>
#include <QRandomGenerator>

namespace BenchData {

/// About 3 KB of head in LF form, ended by an LF, without the empty line after it.
inline QByteArray typicalHead()
{
    // Several benchmarks depend on this exact text: the tests expect 25 fields, and
    // multipartMessage() replaces the neighbouring Content-Type and Content-Transfer-Encoding
    // lines as one string. Callers add the empty line themselves by appending an LF before the
    // body.
    return QByteArray(
        "Return-Path: <jane.miller@example.com>\n"
        "Delivered-To: john.smith@example.org\n"
        "Received: from mx1.example.org (mx1.example.org [192.0.2.10])\n"
        "\tby mail.example.org (Postfix) with ESMTPS id 4Xz1Yk0c3Fz9sPq\n"
        "\tfor <john.smith@example.org>; Tue, 12 Mar 2024 09:14:22 +0100 (CET)\n"
        "Received: from smtp.example.com (smtp.example.com [198.51.100.7])\n"
        "\t(using TLSv1.3 with cipher TLS_AES_256_GCM_SHA384 (256/256 bits)\n"
        "\t key-exchange X25519 server-signature RSA-PSS (2048 bits))\n"
        "\t(No client certificate requested)\n"
        "\tby mx1.example.org (Postfix) with ESMTPS id 4Xz1Yj6q1nz9sPm\n"
        "\tfor <john.smith@example.org>; Tue, 12 Mar 2024 09:14:21 +0100 (CET)\n"
        "Received: by smtp.example.com with SMTP id a640c23a62f3a-a4649c6f040so98765766b.3\n"
        "        for <john.smith@example.org>; Tue, 12 Mar 2024 01:14:21 -0700 (PDT)\n"
        "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.com; s=20230601;\n"
        " t=1710231261; x=1710836061; darn=example.org;\n"
        " h=to:subject:message-id:date:from:mime-version:from:to:cc:subject\n"
        "  :date:message-id:reply-to;\n"
        " bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\n"
        " b=Qm9ndXMgc2lnbmF0dXJlIGZvciBiZW5jaG1hcmtpbmcgb25seSwgbm90IGEgcmVhbCBv\n"
        "  bmUuIEl0IGhhcyB0aGUgbGVuZ3RoIGFuZCBzaGFwZSBvZiBhIHJlYWwgc2lnbmF0dXJlIHNv\n"
        "  IHRoYXQgdGhlIGhlYWQgcGFyc2VyIHNlZXMgd2hhdCBpdCBzZWVzIGluIHRoZSB3aWxkLg==\n"
        "X-Google-DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed;\n"
        "        d=1e100.net; s=20230601; t=1710231261; x=1710836061;\n"
        "        h=to:subject:message-id:date:from:mime-version:x-gm-message-state\n"
        "         :from:to:cc:subject:date:message-id:reply-to;\n"
        "        bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\n"
        "        b=c2Vjb25kIHNpZ25hdHVyZSwgYWxzbyBub3QgcmVhbCwgb2YgdGhlIHNhbWUgc2hhcGU=\n"
        "X-Gm-Message-State: AOJu0YzvY1d5d0Ln3r2bKkQ2Tg7k0Q8r1m3R6g8Yh2c7a9Hq1W0xY2lN\n"
        "\tq0gE5YlB2mV3Z7a8Q==\n"
        "X-Received: by 2002:a17:906:1b4a:b0:a46:5f2e:1c2b with SMTP id\n"
        " 10-20020a1709061b4a00b00a465f2e1c2bmr1234567ejb.12.1710231261123; Tue, 12 Mar\n"
        " 2024 01:14:21 -0700 (PDT)\n"
        "MIME-Version: 1.0\n"
        "From: =?UTF-8?Q?Jane_M=C3=BCller?= <jane.miller@example.com>\n"
        "Date: Tue, 12 Mar 2024 09:14:09 +0100\n"
        "Message-ID: <CAK7LNAQ1x2y3z4Ab5Cd6Ef7Gh8Ij9Kl0Mn@mail.example.com>\n"
        "In-Reply-To: <20240311170212.GA12345@mail.example.org>\n"
        "References: <20240310081500.12345@mail.example.org>\n"
        " <CAK7LNAQ0a1b2c3d4e5f6g7h8i9j0k@mail.example.com>\n"
        " <20240311170212.GA12345@mail.example.org>\n"
        "Subject: =?UTF-8?Q?Re=3A_Gr=C3=BC=C3=9Fe_aus_M=C3=BCnchen_=E2=80=93_n=C3=A4chs?=\n"
        " =?UTF-8?Q?tes_Treffen?=\n"
        "To: John Smith <john.smith@example.org>, \"Lefevre, Francois\" <f.lefevre@example.fr>,\n"
        " team@lists.example.org\n"
        "Cc: =?ISO-8859-1?Q?Bj=F6rn_Wei=DF?= <bjoern@example.de>, alice@example.net\n"
        "Content-Type: text/plain; charset=\"UTF-8\"; format=flowed\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:102.0) Gecko/20100101 "
        "Thunderbird/102.10.0\n"
        "X-Mailing-List: team@lists.example.org\n"
        "List-Id: <team.lists.example.org>\n"
        "List-Unsubscribe: <mailto:team-unsubscribe@lists.example.org>,\n"
        " <https://lists.example.org/unsubscribe/team>\n"
        "Precedence: list\n");
}

/// Reproducible pseudo-random bytes.
inline QByteArray pseudoRandomBytes(int size)
{
    // The seed is set anew in every call, so equal sizes give equal bytes, and a shorter result is
    // the beginning of a longer one.
    QRandomGenerator generator(20241222);
    // Leaving the buffer uninitialized is fine because the loop writes every byte.
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(generator.bounded(256));
    return out;
}

/// Base64 in lines of the given length (0: one line), each ended by LF, as bodies hold it.
inline QByteArray base64Lines(const QByteArray &data, int lineLength)
{
    const QByteArray flat = data.toBase64();
    // The single line comes back without an LF, and the size check in base64Encode() counts on
    // that.
    if (lineLength == 0)
        return flat;
    QByteArray out;
    // Room for one LF per full line and one for a shorter last line: 4000 characters in lines of
    // 76 need 52 + 1.
    out.reserve(flat.size() + flat.size() / lineLength + 1);
    // mid() stops at the end of the data, so the last line is simply shorter: 48 characters in the
    // case of 4000.
    for (int i = 0; i < flat.size(); i += lineLength)
        out += flat.mid(i, lineLength) + '\n';
    return out;
}

/// uuencode made here, not by the code under test: 45 bytes a line, "`" for zero.
inline QByteArray uuencodeFile(const QByteArray &data, const QByteArray &name)
{
    // Maps a value of 0 to 63 to a printable character: 1 gives "!", 45 gives "M". Zero would give
    // a space, which is easily lost at a line end, so it becomes "`".
    const auto digit = [](int v) { return char(v ? v + 32 : '`'); };
    QByteArray out = "begin 644 " + name + '\n';
    for (int i = 0; i < data.size(); i += 45) {
        const QByteArray chunk = data.mid(i, 45);
        // The first character of a line holds its number of data bytes, which tells a decoder how
        // much padding to drop. For 1 MiB the last line has 31 bytes, so it starts with "?" and
        // carries 11 groups, two bytes of which are padding.
        out += digit(chunk.size());
        for (int j = 0; j < chunk.size(); j += 3) {
            // Read as unsigned, since a negative char would carry its sign bits into the shifts
            // below.
            const int a = uchar(chunk.at(j));
            const int b = j + 1 < chunk.size() ? uchar(chunk.at(j + 1)) : 0;
            const int c = j + 2 < chunk.size() ? uchar(chunk.at(j + 2)) : 0;
            // Three bytes become four values of six bits, and the mask removes bits that belong to
            // the neighbouring digit. "Cat" is 67, 97, 116 and gives 16, 54, 5 and 52, written as
            // "0V%T".
            out += digit(a >> 2);
            out += digit(((a << 4) | (b >> 4)) & 63);
            out += digit(((b << 2) | (c >> 6)) & 63);
            out += digit(c & 63);
        }
        out += '\n';
    }
    // A line of length zero marks the end of the data and must stand before "end".
    return out + "`\nend\n";
}

/// yEnc made here: bytes shifted by 42, NUL, LF, CR and "=" escaped, lines of 128.
inline QByteArray yencodeFile(const QByteArray &data, const QByteArray &name)
{
    QByteArray out
        = "=ybegin line=128 size=" + QByteArray::number(data.size()) + " name=" + name + '\n';
    int column = 0;
    for (const char byte : data) {
        // The sum wraps at 256, so byte 214 becomes NUL. The test for characters to escape has to
        // look at the shifted value, as that is what would be written.
        const char c = char(uchar(byte) + 42);
        if (c == '\0' || c == '\n' || c == '\r' || c == '=') {
            out += '=';
            // The second character is shifted by another 64, which takes it out of the critical
            // set: byte 19 becomes "=" (61) and is written as "=" and "}" (125).
            out += char(uchar(c) + 64);
            column += 2;
        } else {
            out += c;
            ++column;
        }
        // An escape counts as two columns and is never split, so one that starts at column 127
        // makes a line of 129 characters. For that reason the test is >= and not ==.
        if (column >= 128) {
            out += '\n';
            column = 0;
        }
    }
    // Closes a last line that is not full. When the data ended just at a break, or is empty, a
    // further LF would add an empty line.
    if (column)
        out += '\n';
    return out + "=yend size=" + QByteArray::number(data.size()) + '\n';
}

/// An address list of @p count mailboxes in the usual mix of forms.
inline QByteArray addressList(int count)
{
    // The forms cover what an address parser has to tell apart: a comma inside quotes, encoded
    // words in two charsets, a bare address and a name given in a comment.
    static const char *const forms[] = {
        "John Smith <john.smith@example.org>",
        "\"Lefevre, Francois\" <f.lefevre@example.fr>",
        "=?UTF-8?Q?Jane_M=C3=BCller?= <jane.miller@example.com>",
        "alice@example.net",
        "bob@example.co.uk (Bob Baker)",
        "=?ISO-8859-1?Q?Bj=F6rn_Wei=DF?= <bjoern@example.de>",
    };
    // Taken from the table itself, so forms can be added without changing the loop.
    const int n = int(sizeof(forms) / sizeof(forms[0]));
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // The separator goes before every entry but the first, so the list has no comma or line
        // end after the last one. The space after the LF makes each new line a folded
        // continuation.
        if (i)
            out += ",\n ";
        out += forms[i % n];
    }
    return out;
}

/// A multipart body of @p parts parts of about @p partSize bytes each, with preamble and
/// epilogue; lines of 76 characters as base64 attachments have them.
inline QByteArray multipartBody(const QByteArray &boundary, int parts, int partSize)
{
    QByteArray line(76, 'A');
    // Steps of 7 through 64 characters visit each one once before repeating, as 7 and 64 share no
    // factor: the line starts with "A", "H", "O". No "-" can occur, so a content line cannot be
    // taken for a delimiter.
    for (int i = 0; i < line.size(); ++i)
        line[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    line += '\n';
    QByteArray out = "This is a multi-part message in MIME format.\n";
    for (int p = 0; p < parts; ++p) {
        // A delimiter counts only at the start of a line, so everything written before it must end
        // with an LF, as the preamble and the content lines do.
        out += "--" + boundary + "\n";
        out += "Content-Type: application/octet-stream; name=\"part" + QByteArray::number(p)
            + ".bin\"\nContent-Transfer-Encoding: base64\n\n";
        // The size includes the LF, 77 bytes a line, and is rounded up to whole lines: 2048 gives
        // 27 lines or 2079 bytes, and 0 gives an empty part.
        for (int size = 0; size < partSize; size += line.size())
            out += line;
    }
    // The two hyphens after the boundary close the multipart, so the epilogue line after it
    // belongs to no part.
    out += "--" + boundary + "--\nepilogue\n";
    return out;
}

} // namespace BenchData

#endif
