// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the header text helpers on the head parsing and assembling paths:
// unfolding, folding, pulling one header out of a raw head, and line-end conversion.
#include "benchdata.h"

#include <envolo/util.h>

#include <QByteArray>
#include <QTest>

// Times header folding and unfolding, the lookup of one field in a raw head, and the conversion of
// line ends. The slots with a _data partner run once per row, while CRLFtoLF() builds its single
// input itself. Inputs are prepared before the measured block, in one case with unfoldHeader()
// itself. The checks afterwards look at simple properties of the result, such as its size or the
// absence of line ends, and not at the exact text.
class BenchUtil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unfoldHeader_data();
    void unfoldHeader();
    void foldHeader_data();
    void foldHeader();
    void extractHeader_data();
    void extractHeader();
    void CRLFtoLF();
};

void BenchUtil::unfoldHeader_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("received-tab-folded")
        << QByteArray("from smtp.example.com (smtp.example.com [198.51.100.7])\n"
                      "\t(using TLSv1.3 with cipher TLS_AES_256_GCM_SHA384 (256/256 bits)\n"
                      "\t key-exchange X25519 server-signature RSA-PSS (2048 bits))\n"
                      "\t(No client certificate requested)\n"
                      "\tby mx1.example.org (Postfix) with ESMTPS id 4Xz1Yj6q1nz9sPm\n"
                      "\tfor <john.smith@example.org>; Tue, 12 Mar 2024 09:14:21 +0100 (CET)");
    QTest::newRow("dkim-space-folded")
        << QByteArray("v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.com; s=20230601;\n"
                      " t=1710231261; x=1710836061; darn=example.org;\n"
                      " h=to:subject:message-id:date:from:mime-version:from:to:cc:subject\n"
                      "  :date:message-id:reply-to;\n"
                      " bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\n"
                      " b=Qm9ndXMgc2lnbmF0dXJlIGZvciBiZW5jaG1hcmtpbmcgb25seSwgbm90IGEgcmVh\n"
                      "  bmUuIEl0IGhhcyB0aGUgbGVuZ3RoIGFuZCBzaGFwZSBvZiBhIHJlYWwgc2lnbmF0dXJl");
    // addressList() puts a line end and a space after each comma, so this value has 99 folds.
    QTest::newRow("address-list-100") << BenchData::addressList(100);
}

void BenchUtil::unfoldHeader()
{
    QFETCH(QByteArray, value);
    QByteArray unfolded;
    QBENCHMARK
    {
        unfolded = Envolo::unfoldHeader(value);
    }
    QVERIFY(!unfolded.contains('\n'));
    // Strictly smaller holds only because every row has at least one fold; a row without one would
    // fail here.
    QVERIFY(unfolded.size() < value.size());
}

void BenchUtil::foldHeader_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("short-subject") << QByteArray("Subject: Re: Budget review for the next quarter");
    // The list comes folded from addressList(), so it is unfolded first to give foldHeader() one
    // long line to break.
    QTest::newRow("to-20-addresses")
        << QByteArray("To: " + Envolo::unfoldHeader(BenchData::addressList(20)));
    QTest::newRow("references-12-ids")
        << QByteArray("References: <20240310081500.12345@mail.example.org> "
                      "<CAK7LNAQ0a1b2c3d4e5f6g7h8i9j0k@mail.example.com> "
                      "<20240311170212.GA12345@mail.example.org> "
                      "<5f1c2b3a.1c69fb81.4a3e2.9bde@mx.example.com> "
                      "<87h6ghk1x2.fsf@news.example.net> <a1b2c3d4@example.de> "
                      "<20240312091409.77aa@example.fr> <CAF=yY1b2c3@mail.example.com> "
                      "<e4f5a6b7-c8d9-4e0f-a1b2-c3d4e5f6a7b8@example.ch> "
                      "<1710231261.123456@example.nl> <m2abc123@news.example.net> "
                      "<x1y2z3@example.co.uk>");
}

void BenchUtil::foldHeader()
{
    QFETCH(QByteArray, line);
    QByteArray folded;
    QBENCHMARK
    {
        folded = Envolo::foldHeader(line);
    }
    // Folding adds line ends, but a short line such as the first row may come back unchanged, so
    // equal sizes are allowed.
    QVERIFY(folded.size() >= line.size());
}

void BenchUtil::extractHeader_data()
{
    QTest::addColumn<QByteArray>("name");
    // The rows differ in how far the search has to go: Return-Path is the first field, Subject
    // comes after fifteen others, and an absent name leaves the whole head to be searched.
    QTest::newRow("subject-near-end") << QByteArray("Subject");
    QTest::newRow("return-path-first") << QByteArray("Return-Path");
    QTest::newRow("absent") << QByteArray("X-Absent");
}

void BenchUtil::extractHeader()
{
    QFETCH(QByteArray, name);
    const QByteArray head = BenchData::typicalHead();
    QByteArray value;
    QBENCHMARK
    {
        value = Envolo::extractHeader(head, name);
    }
    // Tests for null in both directions: the absent field must give a null array, and the two
    // present ones must not.
    QCOMPARE(value.isNull(), name == "X-Absent");
}

void BenchUtil::CRLFtoLF()
{
    QByteArray message
        = BenchData::typicalHead() + '\n' + BenchData::multipartBody("nextPart1234", 4, 64 * 1024);
    // The generated text has no CR of its own, so this makes every line end exactly one CRLF pair.
    message.replace("\n", "\r\n");
    QByteArray converted;
    QBENCHMARK
    {
        converted = Envolo::CRLFtoLF(message);
    }
    QVERIFY(!converted.contains('\r'));
}

QTEST_GUILESS_MAIN(BenchUtil)

#include "bench_util.moc"
