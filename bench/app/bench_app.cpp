// Measures the configurator window and prints each figure on a line of its own:
//   - start-up to a shown window, the COM1 to COM255 probe included, from the
//     start of a fresh process to its window being exposed (goal: under
//     300 ms), median over fresh processes;
//   - resident memory (VmRSS) of such a process once its window is shown
//     (goal: under 60 MB);
//   - Read All click to "Successful" against the emulated module paced at
//     9600 baud in both directions (goal: within 10 ms of the line time of
//     50 bytes at 9600 baud, about 52 ms), median over clicks, and the
//     window's own share beyond that line time;
//   - processor time of the window process while its port is open and idle,
//     and after the module has been pulled (its side of the line gone).
// The window is the real TMainForm under the real application object; the
// port list at start-up is this machine's (the fixed table and the per-user
// port directory) plus the emulated module.
//
// Usage: bench_app [OPTIONS]; --help lists them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/MainUnit.h"
#include "bench/common/command_line.h"
#include "bench/common/process_cpu.h"
#include "bench/serial/statistics.h"
#include "platform/linux/port_names.h"
#include "platform/port_names.h"
#include "ui/TApplication.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPatienceMs = 15000;
constexpr char kChildSwitch[] = "--startup-child";
// The line time the Read All figure is compared with: the 25-byte request and
// the 25-byte answer, 10 bits a byte, at 9600 baud.
constexpr double kLineTimeMs = 50.0 * 10.0 * 1000.0 / 9600.0;

struct Options {
  int startups = 10;
  int clicks = 30;
  int idleSeconds = 3;
  std::string screenshot;
};

// Declares the options on `app`, each writing into `options`.
void DeclareOptions(CLI::App& app, Options& options) {
  bench::AddCount(app, "--startups", options.startups, "fresh processes whose start-up is timed");
  bench::AddCount(app, "--clicks", options.clicks, "Read All clicks timed");
  bench::AddCount(app, "--idle-seconds", options.idleSeconds, "seconds of each idle measurement");
  app.add_option("--screenshot", options.screenshot,
                 "save a picture of the window after a Read All (run under a display, e.g. xvfb-run)");
}

// VmRSS of this process in kB, from /proc; 0 when unknown.
double ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return 0;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processes events until `done` holds; false when the patience runs out.
template <typename Done>
bool RunEventsUntil(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > kPatienceMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// ---------------------------------------------------------------- start-up

// The child: a fresh process that starts the window as the program does and
// says, once it is shown, how long its parts took and how much memory it holds.
int StartupChild(int argc, char** argv, const Clock::time_point entered) {
  if (argc > 2) platform::SetPortDirectory(argv[2]);
  TApplication application(argc, argv);
  const Clock::time_point appMade = Clock::now();
  application.Initialize();
  application.CreateForm(MainForm);
  const Clock::time_point formMade = Clock::now();
  MainForm->show();  // what Run does first; FormShow probes the ports
  const Clock::time_point showCalled = Clock::now();
  if (!RunEventsUntil(
          [] { return MainForm->windowHandle() != nullptr && MainForm->windowHandle()->isExposed(); })) {
    return 1;
  }
  QCoreApplication::processEvents();  // the first paint
  const Clock::time_point shown = Clock::now();
  std::printf("shown %.3f %.3f %.3f %.3f %.0f %d\n", Milliseconds(appMade - entered),
              Milliseconds(formMade - appMade), Milliseconds(showCalled - formMade),
              Milliseconds(shown - entered), ResidentKilobytes(), MainForm->suiComboBox_PcPort->count());
  std::fflush(stdout);
  return 0;
}

struct StartupFigures {
  std::vector<double> total, inProcess, application, form, show, residentMb;
  int ports = 0;
};

bool MeasureStartups(const QString& self, const QString& portDirectory, int runs,
                     StartupFigures& figures) {
  for (int run = 0; run < runs; ++run) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const Clock::time_point started = Clock::now();
    child.start(self, {QString::fromLatin1(kChildSwitch), portDirectory});
    if (!child.waitForReadyRead(kPatienceMs)) return false;
    while (!child.canReadLine() && child.waitForReadyRead(kPatienceMs)) {
    }
    const Clock::time_point seen = Clock::now();
    const QList<QByteArray> words = child.readLine().trimmed().split(' ');
    child.waitForFinished(kPatienceMs);
    if (words.size() != 7 || words[0] != "shown") return false;
    figures.total.push_back(Milliseconds(seen - started));
    figures.application.push_back(words[1].toDouble());
    figures.form.push_back(words[2].toDouble());
    figures.show.push_back(words[3].toDouble());
    figures.inProcess.push_back(words[4].toDouble());
    figures.residentMb.push_back(words[5].toDouble() / 1000.0);
    figures.ports = words[6].toInt();
  }
  return true;
}

// ---------------------------------------------------------------- the module

// The emulated module as a child process, paced at 9600 baud, publishing its
// port in `portDirectory`. It holds a record away from the window's defaults,
// so a picture of the window shows that the answer was loaded.
class Module {
 public:
  bool Start(const QString& portDirectory) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VESK7T_MODULE_PATH),
                    {"--port-dir", portDirectory,     "--any-rate", "--baud",
                     "9600",       "--freq",          "868.5",      "--sf",
                     "9",          "--mode",          "node",       "--bw",
                     "250",        "--node",          "4660",       "--net",
                     "200",        "--power",         "5",          "--sleep",
                     "8",          "--breath",        "8",          "--module-baud",
                     "9600",       "--module-parity", "none"});
    if (!m_process.waitForReadyRead(kPatienceMs)) return false;
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kPatienceMs)) {
    }
    const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
    if (words.size() != 2) return false;
    m_name = QString::fromLatin1(words[0]);
    return true;
  }
  // Kills it: its side of the line goes at once, as a pulled adapter's would.
  void Pull() {
    m_process.kill();
    m_process.waitForFinished(kPatienceMs);
  }
  ~Module() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.terminate();
      if (!m_process.waitForFinished(kPatienceMs)) m_process.kill();
    }
  }
  const QString& Name() const { return m_name; }

 private:
  QProcess m_process;
  QString m_name;
};

// Processor time used over `seconds` of an idle event loop, as a percentage
// of one core. The loop sleeps until an event comes, as the program's own
// does (QTest::qWait wakes every 10 ms and would measure itself).
double IdleCpuPercent(int seconds) {
  return bench::CpuPercentDuring([seconds] {
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
  });
}

void SaveScreenshot(const QString& file) {
  QPixmap picture;
  // The screen as it is, where the platform can photograph it (a real
  // display); the window's own rendering otherwise.
  QScreen* screen = MainForm->screen();
  if (screen != nullptr && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
    const QRect frame = MainForm->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  if (picture.isNull()) picture = MainForm->grab();
  if (!picture.save(file)) std::fprintf(stderr, "bench_app: could not save %s\n", qPrintable(file));
}

void PrintStartup(const StartupFigures& f) {
  std::printf(
      "Start-up to a shown window: %.1f ms median (min %.1f, max %.1f; %zu fresh processes, "
      "ports 1 to 255 probed, %d listed)\n",
      bench::Median(f.total), bench::Quantile(f.total, 0), bench::Maximum(f.total), f.total.size(),
      f.ports);
  std::printf(
      "  of which in the process: %.1f ms median (application object %.1f, window %.1f, "
      "probe and first show %.1f)\n",
      bench::Median(f.inProcess), bench::Median(f.application), bench::Median(f.form),
      bench::Median(f.show));
  std::printf("Resident memory once shown: %.1f MB median (VmRSS; max %.1f MB)\n",
              bench::Median(f.residentMb), bench::Maximum(f.residentMb));
}

// Opens `port` in the window; false when it stays closed.
bool OpenInWindow(const QString& port) {
  const int index = MainForm->suiComboBox_PcPort->findText(port);
  if (index < 0) return false;
  MainForm->suiComboBox_PcPort->SetItemIndex(index);
  QTest::mouseClick(MainForm->suiButton_OpenPort, Qt::LeftButton);
  return MainForm->suiStatusBar1->PanelText(0) == QStringLiteral("Opened");
}

// Read All clicks, each timed from the click to "Successful" in panel 1.
bool MeasureReadAll(int clicks, std::vector<double>& times) {
  const auto result = [] { return MainForm->suiStatusBar1->PanelText(1); };
  for (int i = 0; i <= clicks; ++i) {  // the first one warms up
    QTest::qWait(20);                  // a quiet line between requests
    const Clock::time_point clicked = Clock::now();
    QTest::mouseClick(MainForm->btn_ReadAll, Qt::LeftButton);
    if (!RunEventsUntil([&] { return result() == QStringLiteral("Successful"); })) return false;
    if (i > 0) times.push_back(Milliseconds(Clock::now() - clicked));
  }
  return true;
}

int Measure(int argc, char** argv) {
  TApplication application(argc, argv);
  application.Initialize();
  // The application has taken its own options (-platform ...) out of argv.
  Options options;
  CLI::App commandLine("Measures the configurator window.", "bench_app");
  DeclareOptions(commandLine, options);
  if (const std::optional<int> status = bench::ParseCommandLine(commandLine, argc, argv)) return *status;
  // A private port directory: the emulated module is published there, and
  // the user's own is left alone.
  QTemporaryDir base;
  if (!base.isValid()) {
    std::fprintf(stderr, "bench_app: no temporary directory\n");
    return 1;
  }
  const QString portDirectory = base.filePath(QStringLiteral("ports"));
  platform::SetPortDirectory(portDirectory.toStdString());
  Module module;
  if (!module.Start(portDirectory)) {
    std::fprintf(stderr, "bench_app: the emulated module did not start\n");
    return 1;
  }
  std::printf("Platform: %s; emulated module on %s, its line paced at 9600 Bd both ways\n",
              qPrintable(QGuiApplication::platformName()), qPrintable(module.Name()));

  StartupFigures startup;
  if (!MeasureStartups(QCoreApplication::applicationFilePath(), portDirectory, options.startups,
                       startup)) {
    std::fprintf(stderr, "bench_app: a start-up run failed\n");
    return 1;
  }
  PrintStartup(startup);

  application.CreateForm(MainForm);
  MainForm->show();
  if (!RunEventsUntil(
          [] { return MainForm->windowHandle() != nullptr && MainForm->windowHandle()->isExposed(); }) ||
      !OpenInWindow(module.Name())) {
    std::fprintf(stderr, "bench_app: the window did not open %s\n", qPrintable(module.Name()));
    return 1;
  }
  std::vector<double> times;
  if (!MeasureReadAll(options.clicks, times)) {
    std::fprintf(stderr, "bench_app: a Read All got no \"Successful\"\n");
    return 1;
  }
  const double median = bench::Median(times);
  std::printf(
      "Read All click to \"Successful\" at 9600 Bd: %.1f ms median (min %.1f, p90 %.1f, max %.1f; "
      "%zu clicks)\n",
      median, bench::Quantile(times, 0), bench::Quantile(times, 0.9), bench::Maximum(times),
      times.size());
  // The emulated module paces both legs as a wire would: it hears the request
  // once its last byte would be through, and sends its answer at line speed.
  std::vector<double> own;
  for (const double t : times) own.push_back(t - kLineTimeMs);
  std::printf(
      "  The window's own share: %.1f ms median (max %.1f), beyond the line time of the\n"
      "  25-byte request and the 25-byte answer at 9600 Bd, %.1f ms\n",
      bench::Median(own), bench::Maximum(own), kLineTimeMs);
  if (!options.screenshot.empty()) {
    QTest::qWait(200);  // the last repaint
    SaveScreenshot(QString::fromStdString(options.screenshot));
  }

  std::printf("Processor time with the port open and idle: %.2f %% of one core over %d s\n",
              IdleCpuPercent(options.idleSeconds), options.idleSeconds);
  module.Pull();
  std::printf(
      "Processor time after the module was pulled, port still open: %.2f %% of one core over %d s\n",
      IdleCpuPercent(options.idleSeconds), options.idleSeconds);
  QTest::mouseClick(MainForm->suiButton_OpenPort, Qt::LeftButton);
  platform::SetPortDirectory("");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point entered = Clock::now();
  if (argc > 1 && std::string_view(argv[1]) == kChildSwitch) return StartupChild(argc, argv, entered);
  return Measure(argc, argv);
}
