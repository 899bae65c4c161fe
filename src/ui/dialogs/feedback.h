#pragma once

#include <QDialog>
#include <QFrame>
#include <QMessageBox>

#include <atomic>
#include <functional>

class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Whether an e-mail address has the form name@domain.tld the service accepts.
bool IsValidEmail(const QString& address);

// One of the two choices of the feedback window: a picture and a caption on a raised panel;
// selected, it takes the highlight colours and looks pressed.
class TChoicePanel : public QFrame {
    Q_OBJECT
public:
    TChoicePanel(const QString& caption, const QString& picture);
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool Selected() const { return FSelected; }
    void SetSelected(bool selected);

signals:
    void mouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* FCaption;
    bool FSelected = false;
};

// Lets the user send a like or dislike, a text and optionally an e-mail address to the maker's
// service. Modal; frees itself when closed.
class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    // the request goes to serviceHost + "/php/feedback.php"
    TFeedbackForm(const QString& productName, const QString& appTitle, const QString& appVersion,
                  const QString& serviceHost, QWidget* parent = nullptr);

    void BitBtn1Click();
    void Image1MouseDown(Qt::MouseButton button);
    void Image2MouseDown(Qt::MouseButton button);

    QString FeedbackServiceUrl() const { return FServiceHost + QStringLiteral("/php/feedback.php"); }

    // The time-out of each of the two attempts, for the whole exchange: the window waits at most
    // twice this long.
    static int TimeoutMs;
    // Shows a message box; tests replace it.
    static std::function<void(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon)>
        ShowMessage;
    // The default beep; tests replace it.
    static std::function<void()> Beep;

    TChoicePanel *Panel4, *Panel5;
    QLabel *Label1, *Label2, *Label3;
    QPlainTextEdit* Memo1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void FormCreate(const QString& productName);
    void Choose(TChoicePanel* chosen, TChoicePanel* other);

    QString FAppTitle, FAppVersion, FServiceHost;
    bool FSending = false;
    // while sending: the request's cancel flag and the wait for its end
    std::atomic<bool>* FCancelSending = nullptr;
    QEventLoop* FWaitForRequest = nullptr;
};
