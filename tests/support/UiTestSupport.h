#pragma once

#include "ui/main/main.h"
#include "ui/result/ResultModel.h"
#include "ui/result/textcompareform.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// the kinds of a comparison's records, a letter each: N(one), A(dd), D(elete), M(odify)
inline std::string Kinds(const core::TextComparison& comparison)
{
    std::string out;
    for (const auto& r : comparison.Records())
        out += "NADM"[r.Kind];
    return out;
}

// Texts whose comparison gives the kinds of a string like "NNMAD" (None, Modify, Add, Delete).
inline std::pair<QString, QString> TextsFor(const std::string& kinds)
{
    QStringList left, right;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const QString n = QString::number(i);
        switch (kinds[i]) {
        case 'N':
            left << QStringLiteral("same") + n;
            right << QStringLiteral("same") + n;
            break;
        case 'M':
            left << QStringLiteral("left") + n;
            right << QStringLiteral("right") + n;
            break;
        case 'A':
            right << QStringLiteral("added") + n;
            break;
        case 'D':
            left << QStringLiteral("deleted") + n;
            break;
        }
    }
    return {left.join(u'\n'), right.join(u'\n')};
}

// The colour a cell is painted in, near its right edge (scrolled into view first).
inline QColor CellColor(TFormTextCompare* w, int row, int column)
{
    w->ResultGrid->scrollTo(w->Model()->index(row, column));
    QApplication::processEvents();
    const QImage image = w->ResultGrid->viewport()->grab().toImage();
    const QRect rect = w->ResultGrid->visualRect(w->Model()->index(row, column));
    return image.pixelColor(rect.right() - 4, rect.center().y());
}

// The text the grid shows in a cell.
inline QString Cell(TFormTextCompare* w, int row, int column)
{
    return w->Model()->data(w->Model()->index(row, column), Qt::DisplayRole).toString();
}

// Holds every comparison started meanwhile on its worker thread, before it runs, until released.
class HeldRuns {
public:
    HeldRuns()
    {
        TFormTextCompare::BeforeRun = [state = FState] {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->open; });
        };
    }
    ~HeldRuns()
    {
        Release();
        TFormTextCompare::BeforeRun = {};
    }
    HeldRuns(const HeldRuns&) = delete;
    HeldRuns& operator=(const HeldRuns&) = delete;
    void Release()
    {
        {
            const std::lock_guard lock(FState->mutex);
            FState->open = true;
        }
        FState->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> FState = std::make_shared<State>();
};

// A main window whose program folder is a fresh temporary folder.
class MainWindowTest : public ::testing::Test {
public:
    // a file's bytes; empty when it cannot be read
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    TAppForm& Form()
    {
        if (!form) {
            form = std::make_unique<TAppForm>(QApplication::applicationFilePath(), dir.path());
            form->show();
            QApplication::processEvents();
        }
        return *form;
    }
    // writes a file into the program folder; returns its path
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        EXPECT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
        return path;
    }
    void WriteSettings(const QByteArray& bytes) { WriteFile(QStringLiteral("settings.ini"), bytes); }
    QByteArray ReadSettings() const { return Bytes(dir.filePath(QStringLiteral("settings.ini"))); }
    // types both texts and presses COMPARE; returns the new result window once its comparison
    // has ended
    TFormTextCompare* Compare(const QString& left, const QString& right)
    {
        Form();
        MemoLeft->setPlainText(left);
        MemoRight->setPlainText(right);
        Form().ButtonCompare->click();
        QApplication::processEvents();
        TFormTextCompare* w = Form().FormTextCompare();
        WaitForComparison(w);
        return w;
    }
    // lets events through until the window's comparison has ended (its worker thread is done)
    static void WaitForComparison(const QPointer<TFormTextCompare>& w)
    {
        for (int waited = 0; w && w->Comparing() && waited < 120000; waited += 5)
            QTest::qWait(5);
        EXPECT_TRUE(!w || !w->Comparing()) << "the comparison never ended";
    }
    // lets events through until a closed window has gone
    static void WaitForDeletion(const QPointer<TFormTextCompare>& w)
    {
        for (int waited = 0; w && waited < 120000; waited += 5)
            QTest::qWait(5);
        EXPECT_TRUE(w.isNull()) << "the closed window was kept";
    }

    QTemporaryDir dir;
    std::unique_ptr<TAppForm> form;
};
