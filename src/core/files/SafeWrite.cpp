#include "core/files/SafeWrite.h"

#include "platform/FileAccess.h"

#include <QFile>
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
    file.setDirectWriteFallback(true); // a read-only folder, a writable file
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(fileName, file.errorString());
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
                                          static_cast<std::size_t>(bytes.size()), target == WriteTarget::DataFile))
        cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace core
