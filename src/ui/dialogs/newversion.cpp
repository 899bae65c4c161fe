#include "newversion.h"

#include "core/app/Translation.h"
#include "platform/Shell.h"
#include "ui/SlotGuard.h"
#include "ui/StandInFont.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int AnimationMs = 100;

} // namespace

QString NoticeLinkAddress(const QString& downloadUrl, const QString& serviceHost)
{
    const QUrl url(downloadUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty() && downloadUrl == downloadUrl.trimmed())
        return downloadUrl;
    return QStringLiteral("http://") + serviceHost;
}

void TLinkLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // a press on the link never drags the notice
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

std::function<void(const QString&)> TNewVer::OpenUrl = [](const QString& url) {
    platform::ShellOpen(url.toStdString());
};

TNewVer::TNewVer(const QString& productName, const QString& newVersion, const QString& downloadUrl,
                 const QString& serviceHost, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FDownloadUrl(downloadUrl),
      FServiceHost(serviceHost), FMainWindow(mainWindow)
{
    FormCreate(productName, newVersion);
}

void TNewVer::FormCreate(const QString& productName, const QString& newVersion)
{
    setAttribute(Qt::WA_ShowWithoutActivating); // the main window keeps the keyboard
    setFixedSize(320, 68);
    setFont(StandInFont(11));
    setCursor(Qt::ArrowCursor);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1 = frame;
    form->addWidget(Panel1);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(3);

    Image1 = new QLabel;
    Image1->setFixedSize(60, 60);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    row->addWidget(Image1, 0, Qt::AlignVCenter);

    Panel2 = new QWidget;
    auto* texts = new QVBoxLayout(Panel2);
    texts->setContentsMargins(3, 3, 3, 0);
    texts->setSpacing(0);
    Label1 = new QLabel(core::Translate(QStringLiteral("UPDATE AVAILABLE")));
    Label1->setFont(StandInFont(13, true));
    Label1->setTextFormat(Qt::PlainText); // translations are text, never markup
    Label1->setAlignment(Qt::AlignCenter);
    texts->addWidget(Label1);
    Label2 =
        new TLinkLabel(core::Translate(QStringLiteral("Click to download")) + u' ' + productName + u' ' + newVersion);
    QFont linkFont = StandInFont(13);
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    texts->addWidget(Label2, 1);
    row->addWidget(Panel2, 1);

    Panel3 = new QWidget;
    Panel3->setFixedWidth(22);
    auto* side = new QVBoxLayout(Panel3);
    side->setContentsMargins(0, 0, 0, 0);
    Button1 = new QPushButton;
    Button1->setFixedSize(22, 22);
    Button1->setFlat(true);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    Button1->setIconSize(QSize(16, 16));
    Button1->setFocusPolicy(Qt::NoFocus);
    side->addWidget(Button1);
    side->addStretch(1);
    row->addWidget(Panel3);

    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TNewVer::Button1Click));
    connect(Label2, &TLinkLabel::clicked, this, Guarded(this, &TNewVer::Label2Click));

    // 5 pixels from the top and right edges of the primary screen
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() - width() - 5, s.y() + 5);
    }

    TimerStart = new QTimer(this);
    TimerStart->setInterval(1);
    TimerClose = new QTimer(this);
    TimerClose->setInterval(1000);
    TimerLink = new QTimer(this);
    TimerLink->setInterval(100);
    connect(TimerStart, &QTimer::timeout, this, Guarded(this, &TNewVer::TimerStartTimer));
    connect(TimerClose, &QTimer::timeout, this, Guarded(this, &TNewVer::TimerCloseTimer));
    connect(TimerLink, &QTimer::timeout, this, Guarded(this, &TNewVer::TimerLinkTimer));
    for (QTimer* t : {TimerStart, TimerClose, TimerLink})
        t->start();
}

void TNewVer::Animate(bool opening, std::function<void()> done)
{
    if (FAnimation)
        FAnimation->stop();
    delete FAnimation;
    FAnimation = new QVariantAnimation(this);
    FAnimation->setDuration(AnimationMs);
    FAnimation->setStartValue(opening ? 0.0 : 1.0);
    FAnimation->setEndValue(opening ? 1.0 : 0.0);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double f = value.toDouble();
        const int w = std::max(1, int(width() * f)), h = std::max(1, int(height() * f));
        setMask(QRegion((width() - w) / 2, (height() - h) / 2, w, h));
    });
    connect(FAnimation, &QVariantAnimation::finished, this, [this, done = std::move(done)] {
        clearMask();
        if (done)
            done();
    });
    setMask(QRegion(width() / 2, height() / 2, 1, 1));
    FAnimation->start();
}

void TNewVer::TimerStartTimer()
{
    TimerStart->stop(); // once
    Animate(true, nullptr);
    show();
    if (FMainWindow)
        FMainWindow->activateWindow();
}

void TNewVer::TimerCloseTimer()
{
    if (--FCountdown > 0)
        return;
    TimerClose->stop();
    if (isVisible())
        Animate(false, [this] { close(); });
}

void TNewVer::TimerLinkTimer()
{
    const bool over = Label2->rect().contains(Label2->mapFromGlobal(QCursor::pos()));
    QPalette p = Label2->palette();
    p.setColor(QPalette::WindowText, palette().color(over ? QPalette::Highlight : QPalette::WindowText));
    Label2->setPalette(p);
}

void TNewVer::Label2Click()
{
    try {
        OpenUrl(NoticeLinkAddress(FDownloadUrl, FServiceHost));
    } catch (...) { // the browser's failure is not the notice's
    }
    close();
}

void TNewVer::Button1Click()
{
    close();
}

void TNewVer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        FDrag.Press(event->globalPosition().toPoint());
}

void TNewVer::mouseMoveEvent(QMouseEvent* event)
{
    FDrag.Move(*this, event->globalPosition().toPoint());
}

void TNewVer::mouseReleaseEvent(QMouseEvent*)
{
    FDrag.Release();
}
