#pragma once

#include "ui/WindowDrag.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;
class QTimer;
class QVariantAnimation;

// The address the notice's link opens: the download address when it is an http or https
// address with a host, else the maker's home page. The address comes from the network, so
// nothing else (a file, a program, a script) is ever handed to the desktop.
QString NoticeLinkAddress(const QString& downloadUrl, const QString& serviceHost);

// A label that acts as a link: clicked on a left-button release over it.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The update notice: a small borderless box in the top-right corner of the primary screen that
// announces another version, opens its download address and closes itself after 11 seconds.
// It shows itself; closing only hides it.
class TNewVer : public QWidget {
    Q_OBJECT
public:
    // mainWindow gets the keyboard focus back once the notice is shown
    TNewVer(const QString& productName, const QString& newVersion, const QString& downloadUrl,
            const QString& serviceHost, QWidget* mainWindow = nullptr);

    void Button1Click();
    void Label2Click();
    void TimerCloseTimer();
    void TimerStartTimer();
    void TimerLinkTimer();

    // seconds left before the notice closes itself
    int Countdown() const { return FCountdown; }
    bool Dragging() const { return FDrag.Active(); }

    // opens an address in the web browser; tests replace it
    static std::function<void(const QString& url)> OpenUrl;

    QWidget *Panel1, *Panel2, *Panel3;
    QLabel *Image1, *Label1;
    TLinkLabel* Label2;
    QPushButton* Button1;
    QTimer *TimerStart, *TimerClose, *TimerLink;

protected:
    void mousePressEvent(QMouseEvent* event) override;   // FormMouseDown
    void mouseMoveEvent(QMouseEvent* event) override;    // FormMouseMove
    void mouseReleaseEvent(QMouseEvent* event) override; // FormMouseUp

private:
    void FormCreate(const QString& productName, const QString& newVersion);
    // reveals (opening) or hides (closing) the box from its centre outwards, then calls done
    void Animate(bool opening, std::function<void()> done);

    QString FDownloadUrl, FServiceHost;
    QPointer<QWidget> FMainWindow;
    QVariantAnimation* FAnimation = nullptr;
    int FCountdown = 11;
    TWindowDrag FDrag;
};
