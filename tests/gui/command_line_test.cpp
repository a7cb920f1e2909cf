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

#include "build_config.h"

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Without a display unless one is asked for: answering the command line needs none.
Run RunProgram(const QStringList& arguments, const QString& home, bool offscreen) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QString::fromLatin1(name));
    if (offscreen) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
