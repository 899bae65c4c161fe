#pragma once

#include "ui/WindowDrag.h"
#include "ui/dialogs/MatrixRain.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TTouchedCells;

// Shows the menu with its top-left corner at the bottom-left corner of the button and returns
// when it closes. A call for the same button and menu within 100 ms of the last one returning is
// taken for the click that closed the menu: it forgets that menu and shows nothing.
void PopupMenuBelow(QPushButton* button, QMenu* menu);

// The window's caption: the first "%s" of the (translated) format becomes the product name and
// "%%" a single "%"; a format without "%s" stands as it is.
QString FormatAboutCaption(const QString& format, const QString& productName);

// The about window: product, version and links over falling characters, with a hidden picture
// behind the information panel. It frees itself when it closes.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const QString& productName, const QString& appVersion, const QString& serviceHost,
              QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Renders the logo and the hidden picture for the window's current pixel density.
    void HighDPIImageYukle();

    void Image1DblClick();
    void ImageEggDblClick();
    void tmTimerTimer();
    void TimerEggTimer();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();

    // What the window asks of the desktop and of the clock; tests replace them.
    static std::function<void(const QString& url)> OpenUrl;
    static std::function<void(const QString& fileName)> OpenTextFile;
    static std::function<void(QWidget* parent, const QString& text, const QString& caption)> ShowError;
    static std::function<void(QMenu* menu, const QPoint& screenPoint)> PopupMenu; // returns when closed
    static std::function<std::uint32_t()> TickCount;

    // where "license.txt" is looked for: beside the program, or its ../share/velquist when installed
    QString ProgramFolder;

    const TMatrixRain& Rain() const { return *FRain; }
    // the surface the rain is drawn on, the size of the window
    const QImage& Surface() const { return FSurface; }

    QWidget *PanelEgg, *Panel1;
    QLabel *ImageEgg, *Image1, *Image2, *Label2, *Label5;
    QFrame* Bevel1;
    QPushButton *BitBtn1, *BitBtn2;
    QTimer *tmTimer, *TimerEgg;
    QMenu* PopupMenu1;
    QAction *Credits1, *Howtouninstall1, *LicensePrivacyPolicy1;

    TWindowDrag Drag;

protected:
    void paintEvent(QPaintEvent* event) override; // FormPaint
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildPanels();
    void StartMatrix();
    void SetupMatrix();
    void MakeSurface();
    void FormResize();
    void FormAfterMonitorDpiChanged();
    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp(QMouseEvent* event);

    QString FProductName, FAppVersion, FServiceHost;
    std::unique_ptr<TMatrixRain> FRain;
    std::unique_ptr<TTouchedCells> FTouched; // the cells the current frame has drawn
    QImage FSurface;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
};
