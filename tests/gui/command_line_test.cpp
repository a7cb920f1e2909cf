// SPDX-License-Identifier: MIT
// The application's command line as a user types it: the built program, its output and
// its exit status.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include "build_config.h"

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run RunProgram(const QStringList& arguments, const QString& home) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program's settings go to the test's folder, not the user's.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARNWICK_GUI_PROGRAM), arguments);
    if (!program.waitForFinished(120000)) return {};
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
        QTest::newRow("solve alone") << QStringList{"--solve"} << 1 << "^$" << "--solve works with --screenshot only";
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
        const Run run = RunProgram(arguments, home.path());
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
        const Run run = RunProgram({QStringLiteral("--screenshot"), picture}, home.path());
        QCOMPARE(run.status, 0);
        const QImage image(picture);
        QCOMPARE(image.size(), QSize(1180, 620));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
