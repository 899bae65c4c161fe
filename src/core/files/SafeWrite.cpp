/*
 * Replaces a file's content and turns every errno-style code from the platform layer into one
 * exception that names the file. Both WriteFileSafely overloads choose the path by target: a
 * UserFile goes to ReplaceUserFile, the other two to ReplaceFileNoFollow. A HandOverFile first has
 * its folder checked, just before the write. The overload that takes a producer streams its
 * pieces, except for a UserFile, whose pieces it gathers and passes to the other overload.
 */
#include "core/files/SafeWrite.h"

#include "platform/FileAccess.h"
#include "platform/RunFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace core {

namespace {

[[noreturn]] void cannotWrite(const QString& fileName, const QString& why)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside a file name stays as it
    // is.
    throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, why).toStdString());
}

} // namespace

namespace {

// a copy's own folder, checked before each use: never one that another user made or put in
// its place
void checkHandOverFolder(const QString& fileName, const std::string& path)
{
    // "/run/a/x" gives "/run/a", "x" gives ".", and "/x" gives "/", where substr alone would give
    // an empty name.
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (const int err = platform::CheckPrivateFolder(folder, true))
        cannotWrite(fileName, err == EPERM ? QStringLiteral("the folder is not private to this user")
                                           : QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

void WriteFileSafely(const QString& fileName, QByteArrayView bytes, WriteTarget target)
{
    const std::string path = QFile::encodeName(fileName).toStdString();
    if (target == WriteTarget::UserFile) {
        if (const int err = platform::ReplaceUserFile(path, bytes.data(), static_cast<std::size_t>(bytes.size())))
            cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
        return;
    }
    if (target == WriteTarget::HandOverFile)
        checkHandOverFolder(fileName, path);
    // True for DataFile alone: a hand-over file skips the flush.
    if (const int err = platform::ReplaceFileNoFollow(path, bytes.data(), static_cast<std::size_t>(bytes.size()),
                                                      target == WriteTarget::DataFile,
                                                      0600)) // for this user alone
        cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
}

void WriteFileSafely(const QString& fileName, const std::function<int(const platform::PieceWriter&)>& produce,
                     WriteTarget target)
{
    if (target == WriteTarget::UserFile) {
        // overwritten in place where need be, which takes the whole content at once
        QByteArray bytes;
        // Returning 0 tells the producer to go on; if it fails itself, the target has not been
        // touched yet.
        if (const int err = produce([&bytes](const char* data, std::size_t size) {
                bytes.append(data, static_cast<qsizetype>(size));
                return 0;
            }))
            cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
        WriteFileSafely(fileName, QByteArrayView(bytes), target);
        return;
    }
    const std::string path = QFile::encodeName(fileName).toStdString();
    if (target == WriteTarget::HandOverFile)
        checkHandOverFolder(fileName, path);
    if (const int err = platform::ReplaceFileNoFollow(path, produce, target == WriteTarget::DataFile, 0600))
        cannotWrite(fileName, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace core
