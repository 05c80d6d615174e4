#include <gtest/gtest.h>

#include <QStringList>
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
             "--stop-bits", "2", "--discard-echo"});
  ASSERT_TRUE(outcome.options && outcome.options->serial) << outcome.err.toStdString();
  const field::LineSettings& line = *outcome.options->serial;
  EXPECT_EQ(line.Describe(), QStringLiteral("/dev/ttyUSB0 19200 7E2"));
  EXPECT_TRUE(line.discardEcho);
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

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  const CommandLineOutcome help = Parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: laneconsole [options]")))
      << help.out.toStdString();
  for (const char* option :
       {"--serial", "--baud", "--data-bits", "--parity", "--stop-bits", "--discard-echo", "--video",
        "--video-latency", "--plates-listen", "--plates-token"}) {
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
        BadCase{"StrayArgument", {"192.168.1.100"}, "192.168.1.100"},
        BadCase{"VideoWithoutUrl", {"--video"}, "video"},
        BadCase{"VideoNotAUrl", {"--video", "camera1"}, "not a URL"},
        BadCase{
            "BadLatency", {"--video", "rtsp://x/y", "--video-latency", "soon"}, "--video-latency"},
        BadCase{"LatencyWithoutVideo", {"--video-latency", "50"}, "--video-latency needs --video"},
        BadCase{"BadPlatesPort", {"--plates-listen", "127.0.0.1:70000"}, "--plates-listen"},
        BadCase{"PlatesHostWithoutPort", {"--plates-listen", "127.0.0.1:"}, "--plates-listen"},
        BadCase{"PlatesPortWithoutHost", {"--plates-listen", ":8080"}, "--plates-listen"},
        BadCase{"TokenWithoutListening", {"--plates-token", "t"}, "--plates-token needs"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
