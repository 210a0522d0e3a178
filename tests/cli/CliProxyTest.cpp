// vantor-cli behind a real forward proxy (tinyproxy on 127.0.0.1) set as the platform sets it:
// check, download with a resume, and flash from an address go through it; a proxy that allows
// CONNECT to port 443 only, and one that asks for a user name and password, are met with the
// truth, naming the proxy, and the proxy's password is never written anywhere.

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "support/CliScaleFixture.h"
#include "support/DownloadRun.h"
#include "support/OnlineTestSupport.h"
#include "support/ScriptedHttpServer.h"
#include "support/ServerProcess.h"
#include "support/SimulatorProcess.h"
#include "support/TinyProxyProcess.h"

using namespace vantor;
using test::CliRun;
using test::ScriptedHttpServer;
using test::TinyProxyProcess;

namespace {

const QString kFixtures = QStringLiteral(VANTOR_FIXTURES_DIR "/hex/");

class CliProxy : public test::CliScaleFixture {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override {
        CliScaleFixture::SetUp();
        if (TinyProxyProcess::executable().empty())
            GTEST_SKIP()
                << "tinyproxy is not installed (Debian package tinyproxy; scripts/setup.sh installs it)";
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("VantorDownload"));
        ASSERT_TRUE(QFile::copy(kFixtures + "sample-update.hex",
                                m_root.filePath(QStringLiteral("VantorDownload/VantorUSA_APROM.hex"))));
        m_server = std::make_unique<test::ServerProcess>(
            std::vector<std::string>{"--root", m_root.path().toStdString()});
    }

    QString serverUrl(const char* path = "/VantorDownload/VantorUSA_APROM.hex") const {
        return QString::fromStdString(m_server->baseUrl()) + QLatin1String(path);
    }

    // The tool in its own process with `proxy` as its proxy setting for both schemes; this
    // process's event loop runs meanwhile for a scripted server.
    CliRun behind(const std::string& proxy, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("http_proxy"), QString::fromStdString(proxy));
        environment.insert(QStringLiteral("HTTPS_PROXY"), QString::fromStdString(proxy));
        environment.insert(QStringLiteral("VANTOR_WEB_SERVER"), QString::fromStdString(m_server->baseUrl()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("VANTOR_SERIAL_PORTS"), QString());
        process.setProcessEnvironment(environment);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(VANTOR_CLI_PATH), arguments);
        QTimer::singleShot(test::kCliLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    static QByteArray readAll(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    std::unique_ptr<test::ServerProcess> m_server;
};

TEST_F(CliProxy, CheckDownloadWithAResumeAndFlashGoThroughTheProxy) {
    TinyProxyProcess proxy({});

    const CliRun check = behind(proxy.url(), {"check"});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(check.out.startsWith("software-update: ")) << check.out.toStdString();

    // A transfer cut short behind the proxy, resumed through it from where it broke off.
    const QByteArray source = test::randomBytes(40000);
    ScriptedHttpServer cut(source);
    cut.serve(source, "\"v1\"");
    cut.behave(0, {.cutAfter = 10000, .closeAtCut = true});
    const CliRun download = behind(proxy.url(), {"download", cut.url().toString(), path("file.bin")});
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    EXPECT_EQ(readAll(path("file.bin")), source);
    EXPECT_EQ(cut.ranges().join(' ').toStdString(), "bytes=0- bytes=5904-");

    test::SimulatorProcess simulator({"--serial", "24681357", "--memory", memoryFile()});
    const QString device = QString::fromStdString(simulator.devicePath());
    const CliRun flash = behind(proxy.url(), {"flash", serverUrl(), "--port", device});
    EXPECT_EQ(flash.exitCode, 0) << flash.err.toStdString();
    EXPECT_TRUE(flash.out.contains("All 512 pages were written and verified.")) << flash.out.toStdString();

    const std::string log = proxy.log();
    EXPECT_NE(log.find("POST " + m_server->baseUrl() + "/vantorpc/samplecodes/sql-link.php"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("GET " + serverUrl().toStdString()), std::string::npos) << log;
}

TEST_F(CliProxy, AProxyThatTunnelsOnlyToPort443CarriesHttpAndRefusesTheRestByName) {
    TinyProxyProcess proxy({.connectTo443Only = true});
    const CliRun http = behind(proxy.url(), {"download", serverUrl(), path("plain.hex")});
    EXPECT_EQ(http.exitCode, 0) << http.err.toStdString() << "an http:// address is no tunnel";

    QString https = serverUrl();
    https.replace(0, 4, QStringLiteral("https"));
    const CliRun tunnel = behind(proxy.url(), {"download", https, path("secure.hex")});
    EXPECT_EQ(tunnel.exitCode, 1);
    EXPECT_TRUE(tunnel.err.contains(QString::fromStdString("The proxy " + proxy.url() +
                                                           " (from HTTPS_PROXY) refused "
                                                           "to connect to 127.0.0.1:")))
        << tunnel.err.toStdString();
    EXPECT_FALSE(tunnel.err.contains("Internet connection")) << tunnel.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("secure.hex")));
}

TEST_F(CliProxy, AProxyThatAsksForCredentialsIsToldOrGivenThemAndThePasswordIsNeverLogged) {
    TinyProxyProcess proxy({.credentials = std::pair<std::string, std::string>("shop", "s3cret-pw")});
    const std::string withCredentials = "http://shop:s3cret-pw@127.0.0.1:" + std::to_string(proxy.port());
    const std::string wrongPassword = "http://shop:nope@127.0.0.1:" + std::to_string(proxy.port());

    for (const QStringList& command :
         {QStringList{"check"}, QStringList{"download", serverUrl(), path("a.hex")}}) {
        const CliRun refused = behind(proxy.url(), command);
        EXPECT_EQ(refused.exitCode, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains(QString::fromStdString(
            "The proxy " + proxy.url() + " (from http_proxy) asks for a user name and password.")))
            << refused.err.toStdString();
    }
    QString https = serverUrl();
    https.replace(0, 4, QStringLiteral("https"));
    const CliRun tunnel = behind(proxy.url(), {"download", https, path("a.hex")});
    EXPECT_TRUE(tunnel.err.contains(QString::fromStdString(
        "The proxy " + proxy.url() + " (from HTTPS_PROXY) asks for a user name and password.")))
        << "the tunnel's 407 as well: " << tunnel.err.toStdString();

    // tinyproxy answers wrong credentials with a 401, which only a tunnel's answer shows to be the
    // proxy's own.
    const CliRun wrong = behind(wrongPassword, {"download", https, path("a.hex")});
    EXPECT_TRUE(wrong.err.contains(QString::fromStdString(
        "The proxy " + proxy.url() + " (from HTTPS_PROXY) did not accept the user name and password")))
        << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("a.hex")));

    const QString log = path("support.log");
    const CliRun given = behind(withCredentials, {"download", serverUrl(), path("a.hex"), "--log-file", log});
    EXPECT_EQ(given.exitCode, 0) << given.err.toStdString();
    EXPECT_EQ(readAll(path("a.hex")), readAll(kFixtures + "sample-update.hex"));
    const QByteArray logged = readAll(log);
    EXPECT_TRUE(
        logged.contains(QByteArray::fromStdString("through the proxy " + proxy.url() + " (from http_proxy)")))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains("s3cret-pw")) << "the proxy's password is never logged";
    EXPECT_FALSE(given.err.contains("s3cret-pw"));
}

}  // namespace
