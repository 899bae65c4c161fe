#include "feedback.h"

#include "core/app/Translation.h"
#include "core/files/TextLines.h"
#include "core/online/WebRequest.h"
#include "ui/BusyCursor.h"
#include "ui/ScreenPlacement.h"
#include "ui/SlotGuard.h"
#include "ui/StandInFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int MemoMaxLength = 10000;
const QString LikeCaption = QStringLiteral("I like it!");
const QString DislikeCaption = QStringLiteral("I dislike it!");

// the busy cursor and a window that takes no input, restored on every way out
class BusyWindow {
public:
    explicit BusyWindow(QWidget* window) : FWindow(window), FFocus(QApplication::focusWidget())
    {
        FWindow->setEnabled(false);
    }
    ~BusyWindow()
    {
        if (!FWindow) // closed and freed meanwhile
            return;
        FWindow->setEnabled(true);
        if (FFocus)
            FFocus->setFocus();
    }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    BusyCursor FBusy;
    QPointer<QWidget> FWindow;
    QPointer<QWidget> FFocus;
};
} // namespace

bool IsValidEmail(const QString& address)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$"));
    const QRegularExpressionMatch match = pattern.match(address);
    // "$" also matches before a final line break, which is not part of an address
    return match.hasMatch() && match.capturedLength() == address.size();
}

TChoicePanel::TChoicePanel(const QString& caption, const QString& picture)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setFont(StandInFont(16));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto* image = new QLabel;
    image->setFixedSize(32, 32);
    image->setScaledContents(true);
    image->setPixmap(QIcon(picture).pixmap(32, 32));
    FCaption = new QLabel(caption);
    FCaption->setTextFormat(Qt::PlainText); // a translation is text, never markup
    FCaption->setAlignment(Qt::AlignCenter);
    row->addWidget(image);
    row->addWidget(FCaption, 1);
    row->addSpacing(32); // the caption centred in the panel, as if the picture were not there
    SetSelected(false);
}

QString TChoicePanel::Caption() const
{
    return FCaption->text();
}

void TChoicePanel::SetCaption(const QString& caption)
{
    FCaption->setText(caption);
}

void TChoicePanel::SetSelected(bool selected)
{
    FSelected = selected;
    QPalette p = palette();
    const QPalette standard = QApplication::palette(this);
    p.setColor(QPalette::Window, standard.color(selected ? QPalette::Highlight : QPalette::Button));
    p.setColor(QPalette::WindowText, standard.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    setPalette(p);
    setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
}

void TChoicePanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseDown(event->button());
}

int TFeedbackForm::TimeoutMs = 6000;

std::function<void(QWidget*, const QString&, const QString&, QMessageBox::Icon)> TFeedbackForm::ShowMessage =
    [](QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

std::function<void()> TFeedbackForm::Beep = [] { QApplication::beep(); };

TFeedbackForm::TFeedbackForm(const QString& productName, const QString& appTitle, const QString& appVersion,
                             const QString& serviceHost, QWidget* parent)
    : QDialog(parent), FAppTitle(appTitle), FAppVersion(appVersion), FServiceHost(serviceHost)
{
    FormCreate(productName);
}

void TFeedbackForm::FormCreate(const QString& productName)
{
    setAttribute(Qt::WA_DeleteOnClose); // each opening starts empty
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFont(StandInFont(11));
    setWindowTitle(productName + u' ' + core::Translate(QStringLiteral("feedback")));

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);

    auto* Panel3 = new QWidget;
    Panel3->setFixedHeight(46);
    auto* choices = new QHBoxLayout(Panel3);
    choices->setContentsMargins(3, 3, 3, 3);
    choices->setSpacing(6);
    Panel4 = new TChoicePanel(core::Translate(LikeCaption), QStringLiteral(":/icons/like.svg"));
    Panel5 = new TChoicePanel(core::Translate(DislikeCaption), QStringLiteral(":/icons/dislike.svg"));
    choices->addWidget(Panel4);
    choices->addWidget(Panel5);
    form->addWidget(Panel3);

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(6, 6, 6, 3);
    middle->setSpacing(6);
    Label1 = new QLabel(core::Translate(QStringLiteral("We would really appreciate your feedback.")));
    Label1->setFont(StandInFont(16));
    Label1->setTextFormat(Qt::PlainText); // translations are text, never markup
    Label2 = new QLabel(core::Translate(QStringLiteral("What did you like or dislike?")));
    Label2->setFont(StandInFont(13, true));
    Label2->setTextFormat(Qt::PlainText);
    Memo1 = new QPlainTextEdit;
    Memo1->setFont(StandInFont(13));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    middle->addWidget(Label1);
    middle->addWidget(Label2);
    middle->addWidget(Memo1, 1);
    form->addLayout(middle, 1);

    auto* Panel1 = new QWidget;
    Panel1->setFixedHeight(30);
    auto* mail = new QHBoxLayout(Panel1);
    mail->setContentsMargins(6, 3, 6, 3);
    Label3 = new QLabel(core::Translate(QStringLiteral("Include my e-mail:")));
    Label3->setFont(StandInFont(13));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignCenter);
    Edit1 = new QLineEdit;
    Edit1->setFont(StandInFont(13));
    Edit1->setMaxLength(100);
    mail->addWidget(Label3);
    mail->addWidget(Edit1, 1);
    form->addWidget(Panel1);

    auto* Panel2 = new QWidget;
    Panel2->setFixedHeight(39);
    auto* send = new QHBoxLayout(Panel2);
    send->setContentsMargins(3, 3, 6, 3);
    BitBtn1 = new QPushButton(QIcon(QStringLiteral(":/icons/feedback.svg")), core::Translate(QStringLiteral("Send")));
    BitBtn1->setFont(StandInFont(16));
    BitBtn1->setFixedSize(172, 33);
    BitBtn1->setIconSize(QSize(24, 24));
    BitBtn1->setAutoDefault(false); // Enter in the memo starts a new line, in the e-mail field nothing
    send->addStretch(1);
    send->addWidget(BitBtn1);
    form->addWidget(Panel2);

    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    Memo1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, Guarded(this, &TFeedbackForm::BitBtn1Click));
    connect(Panel4, &TChoicePanel::mouseDown, this,
            [this](Qt::MouseButton button) { RunGuarded([&] { Image1MouseDown(button); }); });
    connect(Panel5, &TChoicePanel::mouseDown, this,
            [this](Qt::MouseButton button) { RunGuarded([&] { Image2MouseDown(button); }); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (Memo1->document()->characterCount() - 1 <= MemoMaxLength)
            return;
        QTextCursor cut(Memo1->document());
        cut.setPosition(MemoMaxLength);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    });

    setFixedSize(525, 326);
    PlaceOnScreen(*this);
}

void TFeedbackForm::Choose(TChoicePanel* chosen, TChoicePanel* other)
{
    if (chosen->Selected()) {
        chosen->SetSelected(false); // a click on the chosen one clears the choice
        return;
    }
    chosen->SetSelected(true);
    other->SetSelected(false);
}

void TFeedbackForm::Image1MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        Choose(Panel4, Panel5);
}

void TFeedbackForm::Image2MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        Choose(Panel5, Panel4);
}

void TFeedbackForm::BitBtn1Click()
{
    // the service always gets the English words, with the user's language after them
    QString likeText = LikeCaption, dislikeText = DislikeCaption;
    if (Panel4->Caption() != LikeCaption)
        likeText += QStringLiteral(" (") + Panel4->Caption() + u')';
    if (Panel5->Caption() != DislikeCaption)
        dislikeText += QStringLiteral(" (") + Panel5->Caption() + u')';

    const QString text = core::TrimBlanks(Memo1->toPlainText());
    QString body;
    if (Panel4->Selected())
        body = likeText + u'\r';
    if (Panel5->Selected())
        body = dislikeText + u'\r';
    body += text;

    if (text.isEmpty()) {
        Memo1->setFocus();
        Beep();
        return;
    }
    const QString email = core::TrimBlanks(Edit1->text());
    if (!email.isEmpty() && !IsValidEmail(email)) {
        Edit1->setFocus();
        ShowMessage(this, core::Translate(QStringLiteral("Invalid e-mail address!")),
                    core::Translate(QStringLiteral("Failure")), QMessageBox::Critical);
        return;
    }

    bool delivered = false;
    try {
        QStringList fields{QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + FAppTitle,
                           QStringLiteral("version=") + FAppVersion, QStringLiteral("feedback=") + body};
        if (!email.isEmpty())
            fields << QStringLiteral("email=") + email;
        // the request runs on a worker; this window's own events, a close by the window
        // manager included, go on meanwhile (a close gives the request up at once)
        struct Request {
            std::atomic<bool> cancel{false}, ended{false};
            core::TPostOutcome outcome;
            QPointer<QEventLoop> wait; // read on the window's thread only
        };
        const auto request = std::make_shared<Request>();
        QEventLoop wait;
        request->wait = &wait;
        FCancelSending = &request->cancel;
        FWaitForRequest = &wait;
        QPointer<TFeedbackForm> self(this);
        {
            FSending = true;
            BusyWindow busy(this); // keeps painting, takes no input but a close, which cancels
            QThreadPool::globalInstance()->start([request, url = FeedbackServiceUrl(), fields, timeout = TimeoutMs] {
                request->outcome = core::PostToService(url, fields, timeout, &request->cancel);
                request->ended = true;
                // the window's thread is told, unless its wait has ended meanwhile
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [request] {
                        if (request->wait)
                            request->wait->quit();
                    },
                    Qt::QueuedConnection);
            });
            wait.exec();
            if (request->cancel && !request->ended) {
                // closed: the window has gone, the request ends at its next look at the flag
                // (within 50 ms). It is waited for here, with the event loop going on: a
                // worker's event loop gets no more events once the application object goes.
                QEventLoop end;
                request->wait = &end;
                if (!request->ended)
                    end.exec();
            }
            if (!self) // closed and freed meanwhile
                return;
            FSending = false;
            FCancelSending = nullptr;
            FWaitForRequest = nullptr;
        }
        if (request->cancel) // closed meanwhile: nothing more to say
            return;
        const core::TPostOutcome outcome = request->outcome;
        delivered =
            core::TrimBlanks(core::JoinResponseLines(core::SplitTextLines(outcome.Text))) == QLatin1String("OK");
    } catch (...) {
        FSending = false;
        FCancelSending = nullptr;
        FWaitForRequest = nullptr;
        delivered = false;
    }

    if (delivered) {
        ShowMessage(this,
                    core::Translate(QStringLiteral("Your feedback is received.")) + QStringLiteral("\n\n") +
                        core::Translate(QStringLiteral("Thank you!")),
                    core::Translate(QStringLiteral("Success")), QMessageBox::Information);
        close();
    } else {
        ShowMessage(this,
                    core::Translate(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                        QStringLiteral("\n\n") + core::Translate(QStringLiteral("Please try again later.")),
                    core::Translate(QStringLiteral("Failure")), QMessageBox::Critical);
    }
}

void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    if (FSending) { // the request is given up, and the window closes now
        if (FCancelSending)
            *FCancelSending = true;
        if (FWaitForRequest)
            FWaitForRequest->quit();
        FSending = false;
    }
    QDialog::closeEvent(event);
}
