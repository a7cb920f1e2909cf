// SPDX-License-Identifier: MIT
// Files built to hurt, opened through File Open: each that does not read gives its one
// message and leaves no plan window behind; the odd texts that a plan file does carry
// (unpaired surrogates, NUL) open normally. Nothing hangs on a pipe or an endless
// device, and nothing crashes.
#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/document_template.h"
#include "platform/text_edge.h"
#include "support/app_fixture.h"

namespace {

// Writes the UTF-16 little-endian mark FF FE and then each unit low byte first, so "A" becomes 41
// 00. Units are copied one by one without a text codec, which lets a lone surrogate or a NUL reach
// the file unchanged.
QByteArray Utf16Bytes(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        // A line end becomes CR LF. The length 2 must be given, as the second byte of the CR unit
        // is zero and would otherwise end the literal.
        if (c == u'\n') bytes.append("\r\0", 2);
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray Noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed start value gives the same bytes on each run, so a failure can be repeated. It
    // must not be zero, because these shifts and XORs would then yield nothing but zeros.
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<char>(state);
    }
    return bytes;
}

}  // namespace

class HostileFilesTest : public QObject {
    Q_OBJECT
private slots:
    void refusedWithTheirMessageAndNoWindow_data();
    void refusedWithTheirMessageAndNoWindow();
    void oddTextsThatAFileCarriesOpen();
};

void HostileFilesTest::refusedWithTheirMessageAndNoWindow_data() {
    QTest::addColumn<QString>("fileName");
    // For three rows this column holds no file content but a word: "folder", "/dev/zero" or "fifo"
    // tells the test below what to create at the path.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString plan = PlanFileText(2, 2);
    QTest::newRow("material count 2147483647")
        << "count.tkw"
        << Utf16Bytes("<?xml\n<tarnwick\n<material_list count=\"2147483647\">\n  <material id=\"1\">")
        << "Parsing %1 failed.";
    QTest::newRow("production count 2147483647")
        << "productions.tkw"
        << Utf16Bytes("<?xml\n<tarnwick\n<material_list count=\"0\">\n</material_list>\n"
                      "<production_list count=\"2147483647\">\n")
        << "Parsing %1 failed.";
    QByteArray odd = Utf16Bytes(plan);
    // Utf16Bytes gives an even number of bytes. One more in the middle makes the length odd and
    // shifts what follows, so later units are put together from halves of two neighbours.
    odd.insert(odd.size() / 2, 'x');
    QTest::newRow("an odd byte inside") << "odd.tkw" << odd << "Parsing %1 failed.";
    QTest::newRow("64 MiB of noise") << "noise.tkw" << Noise(qsizetype{64} << 20) << "Parsing %1 failed.";
    QTest::newRow("noise after the UTF-8 mark")
        << "noise8.tkw" << QByteArray("\xEF\xBB\xBF") + Noise(qsizetype{1} << 20) << "Parsing %1 failed.";
    QString longLine = plan;
    // Six is the length of "<name>", so the text goes in directly behind the tag. The 1,048,576
    // letters added next lengthen that one line.
    const qsizetype name = longLine.indexOf("<name>") + 6;
    longLine.insert(name, QString(qsizetype{1} << 20, u'n'));
    QTest::newRow("a line of a megabyte") << "long.tkw" << Utf16Bytes(longLine) << "Parsing %1 failed.";
    // Only this row expects the "Opening" message: a folder fails at the opening, while the other
    // rows get as far as reading and fail there.
    QTest::newRow("a folder") << "folder.tkw" << QByteArray("folder") << "Opening %1 failed.";
    QTest::newRow("an endless device") << "endless.tkw" << QByteArray("/dev/zero") << "Parsing %1 failed.";
    QTest::newRow("a pipe nobody writes") << "pipe.tkw" << QByteArray("fifo") << "Parsing %1 failed.";
}

void HostileFilesTest::refusedWithTheirMessageAndNoWindow() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    AppFixture fx;
    const QString path = fx.env.Path(fileName);
    if (bytes == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (bytes == "/dev/zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (bytes == "fifo") {
        // With no writer at the other end, an ordinary blocking open for reading would wait for
        // ever. The row passes only if OpenPlan returns with its message.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        WriteBytes(path, bytes);
    }
    QVERIFY(!fx.OpenPlan(path));
    // Comparing the whole list also catches a second message for the same file.
    QCOMPARE(fx.env.messages, QStringList{message.arg(path)});
    QCOMPARE(fx.PlanWindowCount(), 0);
    // A refused file must leave no trace: no document without a window, and no entry among the
    // recent files that would lead back to it.
    QVERIFY(fx.app->DocTemplate()->Documents().isEmpty());
    QVERIFY(fx.app->RecentFiles().Entries().isEmpty());
}

void HostileFilesTest::oddTextsThatAFileCarriesOpen() {
    AppFixture fx;
    const QString path = fx.env.Path(QStringLiteral("odd texts.tkw"));
    QString text = PlanFileText(1, 1);
    const qsizetype name = text.indexOf("<name>") + 6;
    // A high surrogate without its partner, a NUL and unescaped markup characters go in front of
    // the name that is already there.
    text.insert(name, QString(QChar(0xD800)) + QChar(u'\0') + QStringLiteral("&<>"));
    WriteBytes(path, Utf16Bytes(text));
    CTarnwickDoc* doc = fx.OpenPlan(path);
    QVERIFY(doc);
    QVERIFY(fx.env.messages.isEmpty());
    QCOMPARE(fx.PlanWindowCount(), 1);
    const tarnwick::Text held = doc->plan.materials.head->name;
    // Only the first five units are compared, as the old name follows them. The list of characters
    // is needed because a plain literal would end at the NUL.
    QCOMPARE(held.substr(0, 5), (tarnwick::Text{char16_t(0xD800), u'\0', u'&', u'<', u'>'}));
}

QTEST_MAIN(HostileFilesTest)
#include "hostile_files_test.moc"
