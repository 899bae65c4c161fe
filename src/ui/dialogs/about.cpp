#include "about.h"

#include "core/app/Translation.h"
#include "platform/ProgramFile.h"
#include "platform/Shell.h"
#include "platform/TickCount.h"
#include "ui/ScreenPlacement.h"
#include "ui/StandInFont.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStaticText>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <vector>

using core::Translate;

// Which character cells a frame touched, turned into the region to paint.
class TTouchedCells {
public:
    void Resize(int columns, int rows)
    {
        FColumns = std::max(columns, 0);
        FRows = std::max(rows, 0);
        FCells.assign(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows), 0);
        FRects.reserve(FCells.size() / 2 + 1);
    }
    void Add(int x, int y)
    {
        const int column = x / TMatrixRain::charWidth;
        const int row = y / TMatrixRain::charHeight;
        if (x >= 0 && y >= 0 && column < FColumns && row < FRows)
            FCells[static_cast<std::size_t>(row * FColumns + column)] = 1;
    }
    // The touched cells as a region, one band a row and one rectangle a run of cells, sorted as
    // the region wants them; the cells are forgotten.
    QRegion TakeRegion()
    {
        FRects.clear();
        constexpr int w = TMatrixRain::charWidth, h = TMatrixRain::charHeight;
        for (int row = 0; row < FRows; ++row) {
            std::uint8_t* cells = FCells.data() + static_cast<std::size_t>(row) * FColumns;
            for (int column = 0; column < FColumns;) {
                if (!cells[column]) {
                    ++column;
                    continue;
                }
                const int first = column;
                while (column < FColumns && cells[column])
                    cells[column++] = 0;
                FRects.emplace_back(first * w, row * h, (column - first) * w, h);
            }
        }
        QRegion region;
        region.setRects(FRects.data(), static_cast<int>(FRects.size()));
        return region;
    }

private:
    int FColumns = 0, FRows = 0;
    std::vector<std::uint8_t> FCells;
    std::vector<QRect> FRects;
};

namespace {

// the state of PopupMenuBelow
QPointer<QPushButton> LastPopupButton;
QPointer<QMenu> LastPopupMenu;
std::uint32_t LastPopupTick = 0;

constexpr int ClientWidth = 446;
constexpr int ClientHeight = 374;

// white text on dark buttons, whatever the desktop's style
const QString ButtonStyle = QStringLiteral(
    "QPushButton { color: white; background-color: #1b1b1b; border: 1px solid #707070; border-radius: 3px;"
    " font-family: 'DejaVu Sans'; font-size: 16px; padding: 0 10px; }"
    "QPushButton:hover { background-color: #262626; border-color: #00c050; }"
    "QPushButton:focus { border-color: #00e060; }"
    "QPushButton:pressed { background-color: #0b3316; }");

QPixmap RenderSvg(const QString& resource, QSize size, qreal dpr)
{
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon ApplicationIcon()
{
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? QIcon(QStringLiteral(":/velquist.svg")) : icon;
}

// Draws the rain into the window's image and notes the cells it touched.
class TRainPainter : public TMatrixSurface {
public:
    TRainPainter(QImage& image, TTouchedCells& touched, const std::u16string& characters)
        : FPainter(&image), FTouched(touched)
    {
        const QFont font = StandInFont(10); // a character cell of 12 pixels
        FPainter.setFont(font);
        for (std::size_t i = 0; i < characters.size() && i < FTexts.size(); ++i) {
            FCharacters[i] = characters[i];
            FTexts[i] = QStaticText(QString(QChar(characters[i])));
            FTexts[i].prepare(QTransform(), font);
        }
        FCount = std::min(characters.size(), FTexts.size());
    }

    void FillCell(int x, int y, int width, int height) override
    {
        const QRect cell(x, y, width, height);
        FPainter.fillRect(cell, Qt::black);
        FTouched.Add(x, y);
    }

    void DrawCharacter(int x, int y, int width, int height, char16_t c, TMatrixColour colour) override
    {
        FillCell(x, y, width, height);
        FPainter.setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        for (std::size_t i = 0; i < FCount; ++i)
            if (FCharacters[i] == c) {
                FPainter.drawStaticText(QPointF(x, y), FTexts[i]);
                return;
            }
        FPainter.drawText(QPointF(x, y + FPainter.fontMetrics().ascent()), QString(QChar(c)));
    }

private:
    QPainter FPainter;
    TTouchedCells& FTouched;
    std::array<char16_t, 8> FCharacters{};
    std::array<QStaticText, 8> FTexts;
    std::size_t FCount = 0;
};

} // namespace

std::function<void(const QString&)> TAboutBox::OpenUrl = [](const QString& url) {
    platform::ShellOpen(url.toStdString());
};
std::function<void(const QString&)> TAboutBox::OpenTextFile = [](const QString& fileName) {
    platform::OpenInTextEditor(fileName.toStdString());
};
std::function<void(QWidget*, const QString&, const QString&)> TAboutBox::ShowError =
    [](QWidget* parent, const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText); // a translation is text, never markup
        box.exec();
    };
std::function<void(QMenu*, const QPoint&)> TAboutBox::PopupMenu = [](QMenu* menu, const QPoint& screenPoint) {
    menu->exec(screenPoint);
};
std::function<std::uint32_t()> TAboutBox::TickCount = [] { return platform::TickCount(); };

void PopupMenuBelow(QPushButton* button, QMenu* menu)
{
    if (button == LastPopupButton && menu == LastPopupMenu &&
        static_cast<std::uint32_t>(TAboutBox::TickCount() - LastPopupTick) < 100) {
        // the click that closed the menu does not open it again
        LastPopupButton = nullptr;
        LastPopupMenu = nullptr;
        return;
    }
    TAboutBox::PopupMenu(menu, button->mapToGlobal(QPoint(0, button->height())));
    LastPopupTick = TAboutBox::TickCount();
    LastPopupButton = button;
    LastPopupMenu = menu;
}

QString FormatAboutCaption(const QString& format, const QString& productName)
{
    QString caption;
    bool named = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format[i + 1];
            if (next == u'%') {
                caption += u'%';
                ++i;
                continue;
            }
            if (next == u's' && !named) {
                caption += productName;
                named = true;
                ++i;
                continue;
            }
        }
        caption += c;
    }
    return caption;
}

TAboutBox::TAboutBox(const QString& productName, const QString& appVersion, const QString& serviceHost, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ProgramFolder(
          QString::fromStdString(platform::ProgramDataFolder(QCoreApplication::applicationDirPath().toStdString()))),
      FProductName(productName), FAppVersion(appVersion), FServiceHost(serviceHost),
      FRain(std::make_unique<TMatrixRain>()), FTouched(std::make_unique<TTouchedCells>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(ClientWidth, ClientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);
    setFont(StandInFont(11));
    BuildPanels();
    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::BuildPanels()
{
    // the hidden picture, under the information panel
    PanelEgg = new QWidget(this);
    PanelEgg->setGeometry(60, 54, 324, 220);
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->hide();
    ImageEgg = new QLabel(PanelEgg);
    ImageEgg->setGeometry(2, 3, 320, 214);

    auto* panel = new QFrame(this);
    Panel1 = panel;
    panel->setGeometry(48, 42, 350, 291);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    QPalette panelPalette = palette();
    panelPalette.setColor(QPalette::Light, QColor(128, 128, 128));
    panelPalette.setColor(QPalette::Dark, QColor(48, 48, 48));
    panel->setPalette(panelPalette);
    panel->setAutoFillBackground(true);

    Image2 = new QLabel(panel);
    Image2->setGeometry(3, 4, 344, 105);

    Bevel1 = new QFrame(panel);
    Bevel1->setGeometry(9, 122, 34, 34);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setLineWidth(1);

    Image1 = new QLabel(panel);
    Image1->setGeometry(10, 123, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(panel);
    Label2->setGeometry(49, 122, 290, 40);
    Label2->setFont(StandInFont(16));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BitBtn1 = new QPushButton(panel);
    BitBtn1->setGeometry(49, 226, 122, 33);
    BitBtn2 = new QPushButton(panel);
    BitBtn2->setGeometry(177, 226, 122, 33);
    for (QPushButton* button : {BitBtn1, BitBtn2})
        button->setStyleSheet(ButtonStyle);
    BitBtn2->setIcon(QIcon(QStringLiteral(":/about/arrow.svg")));
    BitBtn2->setIconSize(QSize(16, 16));
    BitBtn2->setLayoutDirection(Qt::RightToLeft); // the arrow at the right of the text
    setTabOrder(BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

    Label5 = new QLabel(panel);
    QFont linkFont = StandInFont(11);
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    const int linkHeight = QFontMetrics(linkFont).height() + 1;
    Label5->setGeometry(1, panel->height() - 1 - linkHeight, panel->width() - 2, linkHeight);
    Label5->setAlignment(Qt::AlignCenter);
    QPalette lime = Label5->palette();
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label5->setPalette(lime);
    Label5->setCursor(Qt::PointingHandCursor);

    PopupMenu1 = new QMenu(this);
    Credits1 = PopupMenu1->addAction(QStringLiteral("Acknowledgements..."), this, &TAboutBox::Credits1Click);
    Howtouninstall1 =
        PopupMenu1->addAction(QStringLiteral("How to uninstall..."), this, &TAboutBox::Howtouninstall1Click);
    LicensePrivacyPolicy1 =
        PopupMenu1->addAction(QStringLiteral("License..."), this, &TAboutBox::LicensePrivacyPolicy1Click);

    tmTimer = new QTimer(this);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    TimerEgg = new QTimer(this);
    TimerEgg->setInterval(5);
    TimerEgg->setTimerType(Qt::PreciseTimer);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);

    // every surface but the buttons and the link drags the window
    for (QWidget* w : {static_cast<QWidget*>(ImageEgg), Panel1, static_cast<QWidget*>(Image1),
                       static_cast<QWidget*>(Image2), static_cast<QWidget*>(Label2)})
        w->installEventFilter(this);
    Label5->installEventFilter(this);
}

void TAboutBox::FormCreate()
{
    FRain->MatrixText = u"qln";
    StartMatrix();
    setWindowTitle(FormatAboutCaption(Translate(QStringLiteral("About %s")), FProductName));
    Label2->setText(FProductName + u' ' + FAppVersion);
    BitBtn1->setText(Translate(QStringLiteral("OK")));
    BitBtn2->setText(Translate(QStringLiteral("Info")));
    Credits1->setText(Translate(QStringLiteral("Acknowledgements...")));
    Howtouninstall1->setText(Translate(QStringLiteral("How to uninstall...")));
    LicensePrivacyPolicy1->setText(Translate(QStringLiteral("License...")));
    Label5->setText(FServiceHost);
    Label5->setToolTip(QStringLiteral("http://") + FServiceHost + u'/');
    HighDPIImageYukle();
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
    BitBtn1->setFocus();

    PlaceOnScreen(*this);
}

void TAboutBox::HighDPIImageYukle()
{
    const qreal dpr = devicePixelRatioF();
    Image1->setPixmap(ApplicationIcon().pixmap(QSize(32, 32), dpr));
    Image2->setPixmap(RenderSvg(QStringLiteral(":/about/logo.svg"), QSize(344, 105), dpr));
    ImageEgg->setPixmap(RenderSvg(QStringLiteral(":/about/cat.svg"), QSize(320, 214), dpr));
}

// ---------------------------------------------------------------- the falling characters

void TAboutBox::MakeSurface()
{
    const qreal dpr = devicePixelRatioF();
    FSurface = QImage(QSize(bitmapWidth, bitmapHeight) * dpr, QImage::Format_RGB32);
    FSurface.setDevicePixelRatio(dpr);
    FSurface.fill(Qt::black);
}

void TAboutBox::StartMatrix()
{
    // the window's outer size; before it is first shown the frame is not known yet, and this is
    // the size of its client area
    bitmapWidth = frameGeometry().width();
    bitmapHeight = frameGeometry().height();
    MakeSurface();
    FRain->StartMatrix(bitmapWidth, bitmapHeight);
    FTouched->Resize(FRain->matrixWidth(), FRain->matrixHeight() + 2);
    tmTimer->setInterval(50);
    tmTimer->start();
}

void TAboutBox::SetupMatrix()
{
    FSurface.fill(Qt::black);
    FRain->SetupMatrix();
    FTouched->Resize(FRain->matrixWidth(), FRain->matrixHeight() + 2);
    update();
}

void TAboutBox::FormResize()
{
    SetupMatrix();
}

void TAboutBox::tmTimerTimer()
{
    {
        TRainPainter painter(FSurface, *FTouched, FRain->MatrixText);
        FRain->StepMatrix(painter);
    }
    QRegion touched = FTouched->TakeRegion();
    // the opaque panels hide what lies under them; the image keeps it for when they move
    for (const QWidget* panel : {Panel1, PanelEgg})
        if (panel->isVisible())
            touched -= panel->geometry();
    update(touched);
}

void TAboutBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal dpr = FSurface.devicePixelRatio();
    const QRect surface(0, 0, bitmapWidth, bitmapHeight);
    for (const QRect& r : event->region()) {
        painter.fillRect(r, Qt::black);
        const QRect shown = r & surface;
        if (!shown.isEmpty())
            painter.drawImage(QRectF(shown), FSurface,
                              QRectF(shown.x() * dpr, shown.y() * dpr, shown.width() * dpr, shown.height() * dpr));
    }
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &TAboutBox::FormAfterMonitorDpiChanged, Qt::UniqueConnection);
    FormAfterMonitorDpiChanged();
}

void TAboutBox::FormAfterMonitorDpiChanged()
{
    if (devicePixelRatioF() == FSurface.devicePixelRatio())
        return;
    HighDPIImageYukle();
    MakeSurface();
    SetupMatrix();
}

// ---------------------------------------------------------------- the hidden picture

void TAboutBox::Image1DblClick()
{
    if (TimerEgg->isActive())
        return;
    PanelEgg->show();
    PanelEgg->stackUnder(Panel1);
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer()
{
    Panel1->move(Panel1->x() + 5, Panel1->y());
    if (width() < Panel1->x())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick()
{
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

// ---------------------------------------------------------------- dragging

void TAboutBox::FormMouseDown(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    Drag.Press(event->globalPosition().toPoint());
}

void TAboutBox::FormMouseMove(QMouseEvent* event)
{
    Drag.Move(*this, event->globalPosition().toPoint());
}

void TAboutBox::FormMouseUp(QMouseEvent*)
{
    Drag.Release();
}

void TAboutBox::mousePressEvent(QMouseEvent* event)
{
    FormMouseDown(event);
}

void TAboutBox::mouseMoveEvent(QMouseEvent* event)
{
    FormMouseMove(event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* event)
{
    FormMouseUp(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return QDialog::eventFilter(watched, event);
    if (watched == Label5) {
        // the link is no dragging surface: it takes its clicks itself
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
            Label5->rect().contains(mouse->position().toPoint()))
            Label5Click();
        return event->type() != QEvent::MouseMove;
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton) {
            if (watched == Image1)
                Image1DblClick();
            else if (watched == ImageEgg)
                ImageEggDblClick();
        }
        FormMouseDown(mouse);
        return true;
    case QEvent::MouseButtonPress:
        FormMouseDown(mouse);
        return true;
    case QEvent::MouseMove:
        FormMouseMove(mouse);
        return true;
    case QEvent::MouseButtonRelease:
        FormMouseUp(mouse);
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------- buttons, links, licence

void TAboutBox::BitBtn1Click()
{
    close();
}

void TAboutBox::BitBtn2Click()
{
    PopupMenuBelow(BitBtn2, PopupMenu1);
}

void TAboutBox::Label5Click()
{
    OpenUrl(QStringLiteral("http://") + FServiceHost + u'/');
}

void TAboutBox::Credits1Click()
{
    OpenUrl(QStringLiteral("https://") + FServiceHost + QStringLiteral("/blog/credits-and-acknowledgements/"));
}

void TAboutBox::Howtouninstall1Click()
{
    OpenUrl(QStringLiteral("http://") + FServiceHost + QStringLiteral("/blog/how-to-uninstall-quillon-software/"));
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString fileName = QDir(ProgramFolder).absoluteFilePath(QStringLiteral("license.txt"));
    if (QFileInfo(fileName).isFile())
        OpenTextFile(fileName);
    else
        ShowError(this, Translate(QStringLiteral("File not found!")), Translate(QStringLiteral("License")));
}
