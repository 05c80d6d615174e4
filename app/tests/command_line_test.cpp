#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

CommandLineOutcome Parse(const std::vector<const char*>& words) {
  QStringList arguments{QStringLiteral("laneconsole")};
  for (const char* word : words) arguments << QString::fromUtf8(word);
  return ParseCommandLine(arguments);
}

TEST(CommandLine, NoOptionIsTheVirtualLane) {
  const CommandLineOutcome outcome = Parse({});
  ASSERT_TRUE(outcome.options);
  EXPECT_FALSE(outcome.options->serial);
  EXPECT_TRUE(outcome.out.isEmpty());
  EXPECT_TRUE(outcome.err.isEmpty());
}

TEST(CommandLine, ASerialLineWithEverySetting) {
  const CommandLineOutcome outcome =
      Parse({"--serial", "/dev/ttyUSB0", "--baud", "19200", "--data-bits", "7", "--parity", "even",
             "--stop-bits", "2", "--discard-echo", "--rx-gap", "45"});
  ASSERT_TRUE(outcome.options && outcome.options->serial) << outcome.err.toStdString();
  const field::LineSettings& line = *outcome.options->serial;
  EXPECT_EQ(line.Describe(), QStringLiteral("/dev/ttyUSB0 19200 7E2"));
  EXPECT_TRUE(line.discardEcho);
  EXPECT_EQ(line.RxGapMs(), 45);
}

TEST(CommandLine, ASerialLineDefaultsTo9600_8N1) {
  const CommandLineOutcome outcome = Parse({"--serial=tcp:127.0.0.1:4001"});
  ASSERT_TRUE(outcome.options && outcome.options->serial);
  EXPECT_EQ(outcome.options->serial->port, QStringLiteral("tcp:127.0.0.1:4001"));
  EXPECT_EQ(outcome.options->serial->baud, 9600);
  EXPECT_FALSE(outcome.options->serial->discardEcho);
}

TEST(CommandLine, LiveVideoWithOrWithoutASerialLine) {
  const CommandLineOutcome alone = Parse({"--video", "rtsp://{address}:554/h264"});
  ASSERT_TRUE(alone.options && alone.options->video) << alone.err.toStdString();
  EXPECT_FALSE(alone.options->serial);
  EXPECT_EQ(alone.options->video->url, QStringLiteral("rtsp://{address}:554/h264"));
  EXPECT_EQ(alone.options->video->latencyMs, 100);

  const CommandLineOutcome both =
      Parse({"--serial", "/tmp/lane-tty", "--video", "rtsp://admin:secret@127.0.0.1:8554/lane",
             "--video-latency", "40"});
  ASSERT_TRUE(both.options && both.options->video && both.options->serial);
  EXPECT_EQ(both.options->video->latencyMs, 40);
  // The window title: what the console drives, without the camera's password.
  EXPECT_EQ(both.options->Describe(),
            QStringLiteral("串口 /tmp/lane-tty 9600 8N1, 视频 rtsp://127.0.0.1:8554/lane"));
}

struct CameraCase {
  const char* url;
  const char* host;
  int port;
  const char* path;
  const char* user;
  const char* password;
  const char* title;
};

class CameraUrlTest : public testing::TestWithParam<CameraCase> {};

TEST_P(CameraUrlTest, TheDeviceServiceAndTheTitleWithoutThePassword) {
  const CameraCase& row = GetParam();
  const CommandLineOutcome outcome = Parse({"--camera", row.url});
  ASSERT_TRUE(outcome.options && outcome.options->camera) << outcome.err.toStdString();
  const field::CameraSettings& camera = *outcome.options->camera;
  EXPECT_EQ(camera.host, QString::fromUtf8(row.host));
  EXPECT_EQ(camera.port, row.port);
  EXPECT_EQ(camera.path, QString::fromUtf8(row.path));
  EXPECT_EQ(camera.user, QString::fromUtf8(row.user));
  EXPECT_EQ(camera.password, QString::fromUtf8(row.password));
  EXPECT_EQ(outcome.options->Describe(), QString::fromUtf8(row.title));
  const QUrl service = camera.DeviceService(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(service.scheme(), QStringLiteral("http"));
  EXPECT_EQ(service.host(), QStringLiteral("127.0.0.1"))
      << "the typed address stands for {address}; a fixed host is kept";
  EXPECT_EQ(service.port(), row.port);
  EXPECT_EQ(service.path(), QString::fromUtf8(row.path));
}

INSTANTIATE_TEST_SUITE_P(
    Urls, CameraUrlTest,
    testing::Values(CameraCase{"onvif://admin@{address}:8080", "{address}", 8080,
                               "/onvif/device_service", "admin", "",
                               "摄像机 onvif://admin@{address}:8080"},
                    CameraCase{"onvif://{address}", "{address}", 80, "/onvif/device_service", "",
                               "", "摄像机 onvif://{address}"},
                    CameraCase{"onvif://admin:s%40cret:x@{address}/onvif/device", "{address}", 80,
                               "/onvif/device", "admin", "s@cret:x",
                               "摄像机 onvif://admin@{address}/onvif/device"},
                    CameraCase{"ONVIF://admin@127.0.0.1:8080", "127.0.0.1", 8080,
                               "/onvif/device_service", "admin", "",
                               "摄像机 onvif://admin@127.0.0.1:8080"}),
    [](const auto& info) { return "Url" + std::to_string(info.index); });

TEST(CommandLine, TheCameraPasswordComesFromTheEnvironmentUnlessTheUrlHasOne) {
  QStringList arguments{QStringLiteral("laneconsole"), QStringLiteral("--camera"),
                        QStringLiteral("onvif://admin@{address}:8080")};
  const CommandLineOutcome fromEnvironment = ParseCommandLine(arguments, QStringLiteral("envpw"));
  ASSERT_TRUE(fromEnvironment.options && fromEnvironment.options->camera);
  EXPECT_EQ(fromEnvironment.options->camera->password, QStringLiteral("envpw"));
  EXPECT_FALSE(fromEnvironment.options->Describe().contains(QStringLiteral("envpw")));

  arguments[2] = QStringLiteral("onvif://admin:urlpw@{address}:8080");
  const CommandLineOutcome fromUrl = ParseCommandLine(arguments, QStringLiteral("envpw"));
  ASSERT_TRUE(fromUrl.options && fromUrl.options->camera);
  EXPECT_EQ(fromUrl.options->camera->password, QStringLiteral("urlpw"));
}

TEST(CommandLine, ARefusedCameraUrlNeverRepeatsItsPassword) {
  const CommandLineOutcome outcome = Parse({"--camera", "onvif://admin:hunter2@{address}:99999"});
  EXPECT_FALSE(outcome.options);
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_FALSE(outcome.err.contains(QStringLiteral("hunter2"))) << outcome.err.toStdString();
  EXPECT_TRUE(outcome.err.contains(QStringLiteral("onvif://admin@{address}:99999")))
      << outcome.err.toStdString();
}

TEST(CommandLine, CameraSettingsForTheGate) {
  const CommandLineOutcome outcome =
      Parse({"--camera", "onvif://{address}", "--camera-profile", "sub", "--camera-relay", "relay2",
             "--gate-pulse", "1500", "--serial", "/tmp/lane-tty"});
  ASSERT_TRUE(outcome.options && outcome.options->camera) << outcome.err.toStdString();
  EXPECT_EQ(outcome.options->camera->profile, QStringLiteral("sub"));
  EXPECT_EQ(outcome.options->camera->relay, QStringLiteral("relay2"));
  EXPECT_EQ(outcome.options->camera->gatePulseMs, 1500);
  EXPECT_EQ(outcome.options->Describe(),
            QStringLiteral("摄像机 onvif://{address}, 串口 /tmp/lane-tty 9600 8N1"));
}

TEST(CommandLine, PlatesPushedOverHttp) {
  const CommandLineOutcome everywhere = Parse({"--plates-listen", "8080"});
  ASSERT_TRUE(everywhere.options && everywhere.options->plates) << everywhere.err.toStdString();
  EXPECT_EQ(everywhere.options->plates->Describe(), QStringLiteral("http://0.0.0.0:8080/plates"));
  EXPECT_TRUE(everywhere.options->plates->token.isEmpty());

  const CommandLineOutcome loopback =
      Parse({"--plates-listen", "127.0.0.1:8080", "--plates-token", "s3cret"});
  ASSERT_TRUE(loopback.options && loopback.options->plates);
  EXPECT_EQ(loopback.options->plates->host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(loopback.options->plates->token, QStringLiteral("s3cret"));
  EXPECT_FALSE(loopback.options->IsEmpty());

  const CommandLineOutcome ipv6 = Parse({"--plates-listen", "[::1]:8080"});
  ASSERT_TRUE(ipv6.options && ipv6.options->plates) << ipv6.err.toStdString();
  EXPECT_EQ(ipv6.options->plates->host, QStringLiteral("::1"));
  EXPECT_EQ(ipv6.options->plates->port, 8080);
}

// Each file's format before the shipped ones; a file that is no mapping stops the start.
TEST(CommandLine, PlateMappingFiles) {
  QTemporaryDir dir;
  const auto write = [&](const char* name, const char* json) {
    QFile file(dir.filePath(QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return file.fileName().toStdString();
  };
  const std::string east =
      write("east.json", R"({"name":"east","body":"json","when":"/a","plate":"/a"})");
  const std::string west =
      write("west.json", R"({"name":"west","body":"xml","when":"/A","plate":"/A"})");
  const std::string bad = write("bad.json", R"({"name":"bad","body":"json","plate":"/a"})");

  const CommandLineOutcome two = Parse(
      {"--plates-listen", "8080", "--plates-map", west.c_str(), "--plates-map", east.c_str()});
  ASSERT_TRUE(two.options && two.options->plates) << two.err.toStdString();
  const auto& mappings = two.options->plates->mappings;
  ASSERT_GE(mappings.size(), 2u);
  EXPECT_EQ(mappings[0].name, QStringLiteral("west"));
  EXPECT_EQ(mappings[1].name, QStringLiteral("east"));

  const CommandLineOutcome refused =
      Parse({"--plates-listen", "8080", "--plates-map", east.c_str(), "--plates-map", bad.c_str()});
  EXPECT_FALSE(refused.options);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.err.toStdString(),
            "laneconsole: --plates-map: " + bad + ": \"when\" is missing\n");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  const CommandLineOutcome help = Parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: laneconsole [options]")))
      << help.out.toStdString();
  for (const char* option : {"--serial", "--baud", "--data-bits", "--parity", "--stop-bits",
                             "--discard-echo", "--rx-gap", "--video", "--video-latency",
                             "--plates-listen", "--plates-map", "--plates-token"}) {
    EXPECT_TRUE(help.out.contains(QString::fromUtf8(option))) << option;
  }
  const CommandLineOutcome version = Parse({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(version.out.startsWith(QStringLiteral("laneconsole ")));
}

struct BadCase {
  const char* name;
  std::vector<const char*> words;
  const char* says;
};

class BadCommandLineTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLineTest, GivesOneLineAndStatus2) {
  const CommandLineOutcome outcome = Parse(GetParam().words);
  EXPECT_FALSE(outcome.options);
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_TRUE(outcome.out.isEmpty());
  EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("laneconsole: "))) << outcome.err.toStdString();
  EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1) << outcome.err.toStdString();
  EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(GetParam().says)))
      << outcome.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLineTest,
    testing::Values(
        BadCase{"UnknownOption", {"--speed", "3"}, "speed"},
        BadCase{"SerialWithoutPort", {"--serial"}, "serial"},
        BadCase{"EmptyPort", {"--serial", ""}, "empty"},
        BadCase{"BadDeviceServer", {"--serial", "tcp:127.0.0.1:99999"}, "tcp:HOST:PORT"},
        BadCase{"BadBaud", {"--serial", "/dev/ttyS0", "--baud", "fast"}, "--baud"},
        BadCase{"BadDataBits", {"--serial", "/dev/ttyS0", "--data-bits", "9"}, "--data-bits"},
        BadCase{"BadParity", {"--serial", "/dev/ttyS0", "--parity", "space"}, "--parity"},
        BadCase{"BadStopBits", {"--serial", "/dev/ttyS0", "--stop-bits", "3"}, "--stop-bits"},
        BadCase{"LineOptionWithoutSerial", {"--baud", "9600"}, "--baud needs --serial"},
        BadCase{"EchoWithoutSerial", {"--discard-echo"}, "--discard-echo needs --serial"},
        BadCase{"BadRxGap", {"--serial", "/dev/ttyS0", "--rx-gap", "-5"}, "--rx-gap"},
        BadCase{"RxGapWithoutSerial", {"--rx-gap", "30"}, "--rx-gap needs --serial"},
        BadCase{"StrayArgument", {"192.168.1.100"}, "192.168.1.100"},
        BadCase{"VideoWithoutUrl", {"--video"}, "video"},
        BadCase{"VideoNotAUrl", {"--video", "camera1"}, "not a URL"},
        BadCase{
            "BadLatency", {"--video", "rtsp://x/y", "--video-latency", "soon"}, "--video-latency"},
        BadCase{"LatencyWithoutVideo", {"--video-latency", "50"}, "--video-latency needs --video"},
        BadCase{"BadPlatesPort", {"--plates-listen", "127.0.0.1:70000"}, "--plates-listen"},
        BadCase{"PlatesHostWithoutPort", {"--plates-listen", "127.0.0.1:"}, "--plates-listen"},
        BadCase{"PlatesPortWithoutHost", {"--plates-listen", ":8080"}, "--plates-listen"},
        BadCase{"TokenWithoutListening", {"--plates-token", "t"}, "--plates-token needs"},
        BadCase{"MapWithoutListening", {"--plates-map", "gate.json"}, "--plates-map needs"},
        BadCase{"MapNotThere",
                {"--plates-listen", "8080", "--plates-map", "/nonexistent/gate.json"},
                "--plates-map: /nonexistent/gate.json: cannot be read"},
        BadCase{"CameraNotOnvif", {"--camera", "rtsp://{address}/h264"}, "onvif://"},
        BadCase{"CameraWithoutAddress", {"--camera", "onvif://admin@:8080"}, "no camera address"},
        BadCase{"CameraBadPort", {"--camera", "onvif://{address}:80800"}, "port"},
        BadCase{"CameraPasswordWithoutUser", {"--camera", "onvif://:pw@{address}"}, "no user"},
        BadCase{
            "BadGatePulse", {"--camera", "onvif://{address}", "--gate-pulse", "0"}, "--gate-pulse"},
        BadCase{"ProfileWithoutCamera", {"--camera-profile", "main"}, "--camera-profile needs"},
        BadCase{"RelayWithoutCamera", {"--camera-relay", "r1"}, "--camera-relay needs"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
