#include "core/files/SafeWrite.h"

#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <stdexcept>

namespace core {

namespace {

[[noreturn]] void cannotWrite(const QString& fileName, const QString& why)
{
    throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, why).toStdString());
}

void writeUserFile(const QString& fileName, QByteArrayView bytes)
{
    QSaveFile file(fileName);
    // a read-only folder with a writable file: no new file can be made beside it, so it is
    // written in place below, never cut first (Qt's own fallback cuts it before writing)
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = file.errorString();
        if (!QFileInfo(fileName).isFile())
            cannotWrite(fileName, why);
        if (const int err = platform::OverwriteFileInPlace(QFile::encodeName(fileName).toStdString(), bytes.data(),
                                                           static_cast<std::size_t>(bytes.size())))
            cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
        return;
    }
    // commit() does not report a failed final flush: flush first and look
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        cannotWrite(fileName, why);
    }
    if (!file.commit() || file.error() != QFileDevice::NoError)
        cannotWrite(fileName, file.errorString());
}

} // namespace

void WriteFileSafely(const QString& fileName, QByteArrayView bytes, WriteTarget target)
{
    if (target == WriteTarget::UserFile) {
        writeUserFile(fileName, bytes);
        return;
    }
    if (const int err =
            platform::ReplaceFileNoFollow(QFile::encodeName(fileName).toStdString(), bytes.data(),
                                          static_cast<std::size_t>(bytes.size()), target == WriteTarget::DataFile,
                                          0600)) // for this user alone
        cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace core
