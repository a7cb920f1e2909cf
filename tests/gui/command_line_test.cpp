// SPDX-License-Identifier: MIT
// The program as a user starts it: its command line (the built program, its output and
// its exit status), and the font its interface is drawn in.
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

#include "build_config.h"
#include "doc/recovery_store.h"
#include "planfile/plan_file.h"
#include "planfile/plan_lock.h"
#include "platform/settings.h"
#include "platform/text_edge.h"
#include "support/app_fixture.h"

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Without a display unless one is asked for: answering the command line needs none.
Run RunProgram(const QStringList& arguments, const QString& home, bool offscreen, int timeoutMs = 120000) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QString::fromLatin1(name));
    if (offscreen) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program's settings go to the test's folder, not the user's.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARNWICK_GUI_PROGRAM), arguments);
    if (!program.waitForFinished(timeoutMs)) return {};
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutStarting_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << "Usage: .*tarnwick \\[options\\] \\[plan\\].*--screenshot <file>.*--solve" << "^$";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "^tarnwick " TARNWICK_VERSION "\n$"
                                 << "^$";
        QTest::newRow("unknown option") << QStringList{"--bogus", "plan.tkw"} << 1 << "^$"
                                        << "Unknown option 'bogus'";
        QTest::newRow("screenshot without a file") << QStringList{"--screenshot"} << 1 << "^$"
                                                   << "Missing value after '--screenshot'";
        QTest::newRow("screenshot with an empty file name") << QStringList{"--screenshot", ""} << 1 << "^$"
                                                            << "--screenshot needs a file name";
        QTest::newRow("solve alone") << QStringList{"--solve"} << 1 << "^$" << "--solve works with --screenshot or --export-pdf only";
        QTest::newRow("toolkit option and its value") << QStringList{"-style", "Fusion", "--solve"} << 1 << "^$"
                                                      << "--solve works with --screenshot or --export-pdf only";
        QTest::newRow("what-if alone") << QStringList{"--what-if", "W01"} << 1 << "^$"
                                       << "--what-if works with --screenshot only";
        QTest::newRow("two plans") << QStringList{"a.tkw", "b.tkw"} << 1 << "^$"
                                   << "Only one plan file may be named";
    }

    // None of these may open a window and wait: a mistake is told and the program ends.
    void answersWithoutStarting() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        const Run run = RunProgram(arguments, home.path(), false);
        QCOMPARE(run.status, status);
        const auto matches = [](const QString& text, const QString& pattern) {
            return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch();
        };
        QVERIFY2(matches(run.out, out), qPrintable(run.out));
        QVERIFY2(matches(run.err, err), qPrintable(run.err));
    }

    // The options reach the program: a picture of the demo plan, written where asked.
    void screenshotOfTheDemoPlan() {
        QTemporaryDir home;
        const QString picture = home.filePath(QStringLiteral("window.png"));
        const Run run = RunProgram({QStringLiteral("--screenshot"), picture}, home.path(), true);
        QCOMPARE(run.status, 0);
        const QImage image(picture);
        QCOMPARE(image.size(), QSize(1180, 620));
    }

    void unattendedRunsNeverAsk_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("printout") << QStringList{"--export-pdf", "out.pdf"};
        QTest::newRow("picture") << QStringList{"--screenshot", "out.png"};
        QTest::newRow("what-if picture") << QStringList{"--screenshot", "out.png", "--what-if", "R1"};
    }

    // A picture or a printout has nobody to answer a question: a plan open in another
    // Tarnwick opens read-only and edits left behind wait for the next interactive
    // start, each told on standard error, and the run ends by itself.
    void unattendedRunsNeverAsk() {
        QFETCH(QStringList, options);
        QTemporaryDir home;
        const QString plan = home.filePath(QStringLiteral("week.tkw"));
        WriteUtf16File(plan, PlanFileText(2, 3));
        // Held by a live process on this host and boot: this test's own.
        const QByteArray holder = QByteArray::fromStdString(tarnwick::FormatOwner(tarnwick::ThisProcessOwner()));
        QFile lock(platform::ToQString(tarnwick::LockPathFor(platform::ToText(plan))));
        QVERIFY(lock.open(QIODevice::WriteOnly) && lock.write(holder) == holder.size());
        lock.close();

        // Unsaved edits that a run before the last restart left behind.
        platform::UseDataFolder(home.filePath(QStringLiteral(".local/share/Local AppWizard-Generated Applications/Tarnwick")));
        RecoveryEntry entry;
        entry.key = recovery_store::NewKey();
        entry.planName = QStringLiteral("left behind");
        entry.changed = QDateTime::currentDateTimeUtc();
        tarnwick::Plan edits;
        QCOMPARE(tarnwick::ReadPlanFile(edits, platform::ToText(plan)), tarnwick::ReadOutcome::Read);
        const bool written = recovery_store::WriteSnapshot(entry, edits);
        const QString index = recovery_store::IndexPath(entry.key);
        platform::UseDataFolder(QString());
        QVERIFY(written);
        QFile indexFile(index);
        QVERIFY(indexFile.open(QIODevice::ReadWrite));
        QJsonObject fields = QJsonDocument::fromJson(indexFile.readAll()).object();
        entry.owner.bootId = "an earlier boot";
        fields.insert(QStringLiteral("keeper"), QString::fromStdString(tarnwick::FormatOwner(entry.owner)));
        QVERIFY(indexFile.resize(0) && indexFile.write(QJsonDocument(fields).toJson()) > 0);
        indexFile.close();

        const QString output = home.filePath(options.at(1));
        options[1] = output;
        const Run run = RunProgram(QStringList{plan} + options, home.path(), true, 60000);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY2(run.err.contains(plan + QStringLiteral(" is open in another program, by ")) &&
                     run.err.contains(QStringLiteral(": opened read-only.\n")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("tarnwick: Unsaved edits of 1 plan(s) are kept for recovery: "
                                                 "the next interactive start offers them.\n")),
                 qPrintable(run.err));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), holder);
        QVERIFY(QFileInfo::exists(index));
    }

    void outputsThatWouldDestroyAFileAreRefused_data() {
        // Arguments holding a "." are files in the test's folder.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        const QString overPlan = QStringLiteral(": .*/y.tkw is the plan file being read; name another file to write.\n");
        QTest::newRow("a picture named as no picture") << QStringList{"--screenshot", "notes.txt", "y.tkw"} << 1
                                                       << ": --screenshot: .*/notes.txt does not name a picture: its "
                                                          "extension must be one of .*png";
        QTest::newRow("a picture over the plan") << QStringList{"--screenshot", "y.tkw", "y.tkw"} << 2
                                                 << "--screenshot" + overPlan;
        QTest::newRow("a picture of the solved plan over it")
            << QStringList{"--screenshot", "y.tkw", "--solve", "y.tkw"} << 2 << "--screenshot" + overPlan;
        QTest::newRow("a picture of What-If over the plan")
            << QStringList{"--screenshot", "y.tkw", "--what-if", "R1", "y.tkw"} << 2 << "--screenshot" + overPlan;
        QTest::newRow("a picture over a link to the plan")
            << QStringList{"--screenshot", "link.png", "y.tkw"} << 2
            << ": --screenshot: .*/link.png is the plan file being read; name another file to write.\n";
        QTest::newRow("a printout over the plan") << QStringList{"--export-pdf", "y.tkw", "y.tkw"} << 2
                                                  << "--export-pdf" + overPlan;
        QTest::newRow("a picture in a missing folder") << QStringList{"--screenshot", "missing/out.png", "y.tkw"} << 1
                                                       << ": Writing .*/missing/out.png failed: No such file or "
                                                          "directory.\n";
        QTest::newRow("a printout in a missing folder") << QStringList{"--export-pdf", "missing/out.pdf", "y.tkw"}
                                                        << 1
                                                        << ": Writing .*/missing/out.pdf failed: No such file or "
                                                           "directory.\n";
    }

    // Nothing is written over the plan shown or over a file that is no picture, and
    // whatever fails is told.
    void outputsThatWouldDestroyAFileAreRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QTemporaryDir home;
        const QString plan = home.filePath(QStringLiteral("y.tkw"));
        WriteUtf16File(plan, PlanFileText(2, 3));
        QFile notes(home.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("notes") == 5);
        notes.close();
        QVERIFY(QFile::link(plan, home.filePath(QStringLiteral("link.png"))));
        const QByteArray planBytes = [&] {
            QFile file(plan);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        for (QString& argument : arguments)
            if (argument.contains(u'.')) argument = home.filePath(argument);
        const Run run = RunProgram(arguments, home.path(), true);
        QCOMPARE(run.status, status);
        QVERIFY2(QRegularExpression(err).match(run.err).hasMatch(), qPrintable(run.err));
        QFile after(plan);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), planBytes);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("notes"));
    }

    // A picture and a printout hold every ID, name and number of the plan.
    void picturesAndPrintoutsAreNoWiderThanThePlan() {
        QTemporaryDir home;
        const mode_t oldMask = ::umask(022);
        const QString plan = home.filePath(QStringLiteral("private.tkw"));
        WriteUtf16File(plan, PlanFileText(2, 3));
        QVERIFY(QFile::setPermissions(plan, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // An earlier picture that others could read is narrowed too.
        const QString picture = home.filePath(QStringLiteral("private.png")), pdf = home.filePath("private.pdf");
        QFile earlier(picture);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("old") == 3);
        earlier.close();
        for (const QStringList& options : {QStringList{"--screenshot", picture}, QStringList{"--export-pdf", pdf}}) {
            const Run run = RunProgram(QStringList{plan} + options, home.path(), true);
            QVERIFY2(run.status == 0, qPrintable(run.err));
        }
        ::umask(oldMask);
        for (const QString& file : {picture, pdf}) {
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
        QVERIFY(!QImage(picture).isNull());
    }

    // Without a proportional sans-serif font the whole interface falls back to a
    // monospaced one.
    void interfaceFontIsProportional() {
        const QFontInfo font(QApplication::font());
        QVERIFY2(!font.fixedPitch(), qPrintable(font.family() +
                                                QStringLiteral(" is monospaced: install fonts-dejavu-core "
                                                               "(scripts/install-deps.sh does)")));
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
