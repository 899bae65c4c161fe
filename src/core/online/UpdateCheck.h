#pragma once

#include <QDate>
#include <QSettings>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace core {

// What the check needs from the program; set on the main thread before the check starts.
struct TCheckSetup {
    QString AppTitle, AppVersion;
    QString CompanyName = QStringLiteral("QUILLON"), ProductName = QStringLiteral("Velquist"); // name the store
    int TimeoutMs = 10000; // for the whole exchange (connecting, sending, the answer), on each route
    // today's date; the system clock unless replaced
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // opens CheckStore; the user's own store (the registry on Windows, a file under the user's
    // configuration folder elsewhere) unless replaced
    std::function<std::unique_ptr<QSettings>()> OpenStore;
};
extern TCheckSetup CheckSetup;

// The check script's address without its scheme: service host + "/php/check2.php".
extern QString CheckServiceUrl;

// The check's results. The worker writes them; the main thread reads them only after it has
// seen CheckFinished set.
extern bool CheckerStarted; // main thread only
extern std::atomic<bool> CheckFinished;
extern bool UpdateNoticeDue;
extern QString NewVersion, DownloadUrl;
extern int ShowUpdateValue, HowMany;
extern QString CheckErrors; // messages separated by CR CR
extern bool CheckFailed;
// the check's store, kept open for the menu item once the check has finished
extern std::unique_ptr<QSettings> CheckStore;

// The update check's worker: runs CheckNow once and frees itself.
class TChecker : public QThread {
public:
    TChecker();
    // The whole check; its results are the values above and those in CheckStore.
    void CheckNow();

protected:
    void run() override { Execute(); }
    void Execute();
};

// Starts the run's one check on a worker thread.
void StartUpdateCheck();
// Asks a running check to give up and waits for it: the program is ending.
void StopUpdateCheck();
// Back to the state before any check (a test's fresh start); a running check is stopped first.
void ResetUpdateCheck();

// Done / not done: whether CheckFinished is set (read with acquire ordering).
bool IsCheckFinished();

void AddCheckError(const QString& message);
void ClearCheckErrors();

// Switch the notices on and off from the next start (the store's ShowUpdate).
void EnableUpdateNotifications();
void DisableUpdateNotifications();

// The reversible scrambling of the stored download address: upper-case hexadecimal digits.
QString ScrambleText(const QString& text);
// "" when a pair of digits is not hexadecimal.
QString UnscrambleText(const QString& hex);

// The longest version and download address taken from the service; longer ones count as none.
inline constexpr qsizetype MaxVersionLength = 32, MaxUrlLength = 2048;

// Whether url is an http or https address on serviceHost ("host" or "host:port") or one of its
// subdomains: a download address that came over plain HTTP is used only then.
bool IsServiceAddress(const QString& url, const QString& serviceHost);

// Whether a version text is a whole 32-bit number once its dots are removed.
bool IsNumericVersion(const QString& version);

} // namespace core
