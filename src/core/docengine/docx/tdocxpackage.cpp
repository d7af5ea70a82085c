#include "core/docengine/docx/tdocxpackage.h"

#include "core/docengine/idocumentbackend.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What the parts the program reads (the main part, its stories, styles and
// relationships) may unpack to in all. A build holds about eight times the
// main part at its peak (a 95 MiB part: 803 MB), so this keeps a whole run
// within 1 GiB, far above the text of any real template. It stands in for a
// compression ratio limit: a small, deeply nested part packs as tightly as a
// bomb and must reach the nesting check to be named for what it is.
constexpr qint64 kMaxUnpackedBytes = qint64(96) << 20;
// What reading an entry reserves in advance, whatever its header claims.
constexpr qint64 kReserveAtMost = qint64(16) << 20;
// The package file itself is read into memory whole.
constexpr qint64 kMaxPackageBytes = qint64(1) << 30;

struct ZipDiscard {
    // zip_close() would write pending changes; an error path must not.
    void operator()(zip_t *z) const noexcept { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t *f) const noexcept { zip_fclose(f); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

struct ZipSourceFree {
    void operator()(zip_source_t *s) const noexcept { zip_source_free(s); }
};
using ZipSourceHandle = std::unique_ptr<zip_source_t, ZipSourceFree>;

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// A read-only archive over bytes the caller keeps alive.
ZipHandle openArchive(const QByteArray &bytes, int flags, QString *problem)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourceHandle source(zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error));
    if (!source) {
        *problem = zipErrorText(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    ZipHandle archive(zip_open_from_source(source.get(), flags, &error));
    if (!archive) {
        *problem = zipErrorText(&error);
        zip_error_fini(&error);
        return nullptr; // the source is still ours and freed here
    }
    source.release(); // now owned by the archive
    zip_error_fini(&error);
    return archive;
}

// Reads everything an archive written into a buffer source produced.
QByteArray readSource(zip_source_t *source, QString *problem)
{
    if (zip_source_open(source) < 0) {
        *problem = zipErrorText(zip_source_error(source));
        return {};
    }
    QByteArray out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size < zip_uint64_t(1) << 31)
        out.reserve(qsizetype(stat.size));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(source, buffer, sizeof buffer);
        if (n < 0) {
            *problem = zipErrorText(zip_source_error(source));
            zip_source_close(source);
            return {};
        }
        if (n == 0)
            break;
        out.append(buffer, qsizetype(n));
    }
    zip_source_close(source);
    return out;
}

// Adds (or replaces) an entry. libzip reads data only when the archive is
// closed: it must stay alive and unchanged until then (no copy is made, as a
// main part may be tens of megabytes).
bool putEntry(zip_t *archive, const QString &name, const QByteArray &data)
{
    zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (!source)
        return false;
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(archive, utf8.constData(), 0);
    const bool ok = index >= 0 ? zip_file_replace(archive, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) == 0
                               : zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8) >= 0;
    if (!ok) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// Writes a new archive: the entries of `base` in their order (copied as
// they are, still compressed), with `entries` replacing those of the same
// name or added at the end.
QByteArray writeArchive(const QByteArray &base, const std::vector<std::pair<QString, QByteArray>> &entries,
                        QString *problem)
{
    ZipHandle baseArchive; // read lazily until the new archive is closed
    if (!base.isEmpty()) {
        baseArchive = openArchive(base, ZIP_RDONLY, problem);
        if (!baseArchive)
            return {};
    }
    zip_error_t error;
    zip_error_init(&error);
    ZipSourceHandle source(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!source) {
        *problem = zipErrorText(&error);
        zip_error_fini(&error);
        return {};
    }
    // The archive drops one reference when closed; ours reads the result.
    zip_source_keep(source.get());
    ZipHandle archive(zip_open_from_source(source.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        *problem = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(source.get()); // libzip did not take its reference
        return {};
    }
    zip_error_fini(&error);

    std::vector<bool> written(entries.size(), false);
    const auto fail = [&] {
        *problem = QString::fromUtf8(zip_strerror(archive.get()));
        return QByteArray();
    };
    const zip_int64_t count = baseArchive ? zip_get_num_entries(baseArchive.get(), 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(baseArchive.get(), zip_uint64_t(i), 0);
        if (!rawName)
            continue;
        const QString name = QString::fromUtf8(rawName);
        const auto replacement =
            std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == name; });
        if (replacement != entries.end()) {
            written[size_t(replacement - entries.begin())] = true;
            if (!putEntry(archive.get(), name, replacement->second))
                return fail();
            continue;
        }
        zip_source_t *copy = zip_source_zip(archive.get(), baseArchive.get(), zip_uint64_t(i), 0, 0, -1);
        if (!copy)
            return fail();
        if (zip_file_add(archive.get(), rawName, copy, 0) < 0) {
            zip_source_free(copy);
            return fail();
        }
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (!written[i] && !putEntry(archive.get(), entries[i].first, entries[i].second))
            return fail();
    if (zip_close(archive.get()) != 0)
        return fail();
    archive.release(); // zip_close() freed it
    return readSource(source.get(), problem);
}

// Whether an entry's name, unpacked by a careless tool, would land outside
// the folder it is unpacked into: absolute, a drive, or a ".." step, with
// either kind of slash (Windows tools take both).
bool climbsOut(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()))
        return true;
    return QString(name)
        .replace(QLatin1Char('\\'), QLatin1Char('/'))
        .split(QLatin1Char('/'))
        .contains(QStringLiteral(".."));
}

QString tooLarge(const QString &path)
{
    return path
        + QStringLiteral(": the file is larger than %1 GiB, more than any template needs").arg(kMaxPackageBytes >> 30);
}

} // namespace

TDocxPackage::TDocxPackage(QByteArray bytes, QString displayName)
    : FBytes(std::move(bytes)), FDisplayName(std::move(displayName))
{
}

void TDocxPackage::fail(const QString &problem) const
{
    throw EWordError(WordConst::ErrBadFile, FDisplayName + QStringLiteral(": ") + problem);
}

TDocxPackage TDocxPackage::fromFile(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists())
        throw EWordError(WordConst::ErrFileNotFound, path + QStringLiteral(": the file does not exist"));
    if (info.isDir())
        throw EWordError(WordConst::ErrBadFile, path + QStringLiteral(": is a folder, not a document"));
    if (info.size() > kMaxPackageBytes)
        throw EWordError(WordConst::ErrBadFile, tooLarge(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EWordError(WordConst::ErrFileNotFound,
                         path + QStringLiteral(": cannot be read (") + file.errorString() + QLatin1Char(')'));
    // Not read(kMaxPackageBytes + 1): that reserves the whole limit up front.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EWordError(WordConst::ErrBadFile,
                         path + QStringLiteral(": cannot be read (") + file.errorString() + QLatin1Char(')'));
    if (bytes.size() > kMaxPackageBytes)
        throw EWordError(WordConst::ErrBadFile, tooLarge(path));
    return fromBytes(std::move(bytes), path);
}

TDocxPackage TDocxPackage::fromBytes(QByteArray bytes, const QString &displayName)
{
    TDocxPackage package(std::move(bytes), displayName);
    if (package.FBytes.isEmpty())
        package.fail(QStringLiteral("the file is empty"));
    QString problem;
    // No ZIP_CHECKCONS: other producers' archives often differ in harmless
    // header details; every entry read is still checked against its CRC.
    ZipHandle archive = openArchive(package.FBytes, ZIP_RDONLY, &problem);
    if (!archive)
        package.fail(QStringLiteral("not a valid .docx package (") + problem + QLatin1Char(')'));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name)
            continue;
        package.FEntries << QString::fromUtf8(name);
        // Such a name is copied into every document built, where other
        // programs may unpack it: refused, as word processors refuse it.
        if (climbsOut(package.FEntries.last()))
            package.fail(QStringLiteral("the package holds an entry named \"%1\" that points outside the "
                                        "document; such a file is refused as unsafe")
                             .arg(package.FEntries.last()));
    }
    return package;
}

QByteArray TDocxPackage::build(const std::vector<std::pair<QString, QByteArray>> &entries)
{
    QString problem;
    QByteArray bytes = writeArchive(QByteArray(), entries, &problem);
    if (bytes.isEmpty())
        throw EWordError(WordConst::ErrWriteFailed, QStringLiteral("cannot build a package: ") + problem);
    return bytes;
}

bool TDocxPackage::contains(const QString &entry) const
{
    return FEntries.contains(entry);
}

QByteArray TDocxPackage::read(const QString &entry) const
{
    QString problem;
    ZipHandle archive = openArchive(FBytes, ZIP_RDONLY, &problem);
    if (!archive)
        fail(QStringLiteral("not a valid .docx package (") + problem + QLatin1Char(')'));
    const QByteArray name = entry.toUtf8();
    const zip_int64_t index = zip_name_locate(archive.get(), name.constData(), 0);
    if (index < 0)
        fail(entry + QStringLiteral(" is missing"));

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || !(stat.valid & ZIP_STAT_COMP_SIZE))
        fail(entry + QStringLiteral(" cannot be read"));
    // Each entry counts once, however often it is read.
    const bool counted = FCounted.contains(entry);
    const qint64 allowed = counted ? kMaxUnpackedBytes : kMaxUnpackedBytes - FUnpacked;
    if (stat.size > zip_uint64_t(allowed))
        fail(entry
             + QStringLiteral(" would take the parts read past %1 MiB unpacked; such a document is "
                              "refused (possible zip bomb)")
                   .arg(kMaxUnpackedBytes >> 20));
    const qint64 declared = qint64(stat.size);

    ZipFileHandle file(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
    if (!file)
        fail(entry + QStringLiteral(" cannot be read (") + QString::fromUtf8(zip_strerror(archive.get()))
             + QLatin1Char(')'));
    const auto corrupt = [&] {
        fail(entry + QStringLiteral(" is corrupt (") + QString::fromUtf8(zip_file_strerror(file.get()))
             + QLatin1Char(')'));
    };
    // Read straight into the result, which never outgrows the declared size.
    // A corrupt header may claim far more than the entry holds: the buffer
    // starts smaller and grows as data really arrives.
    QByteArray data(qsizetype(qMin<qint64>(declared, kReserveAtMost)), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size()) {
            if (used == declared) {
                // The declared size may lie: one byte more is too many.
                char extra = 0;
                const zip_int64_t n = zip_fread(file.get(), &extra, 1);
                if (n < 0)
                    corrupt();
                if (n > 0)
                    fail(entry + QStringLiteral(" unpacks to more than its declared size (possible zip bomb)"));
                break;
            }
            data.resize(qsizetype(qMin<qint64>(declared, qint64(data.size()) * 2 + 65536)));
        }
        const zip_int64_t n = zip_fread(file.get(), data.data() + used, zip_uint64_t(data.size() - used));
        if (n < 0)
            corrupt();
        if (n == 0)
            break;
        used += qsizetype(n);
    }
    if (used != declared)
        fail(entry + QStringLiteral(" is truncated"));
    if (!counted) {
        FCounted.insert(entry);
        FUnpacked += used;
    }
    return data;
}

QByteArray TDocxPackage::withEntry(const QString &entry, const QByteArray &data) const
{
    return withEntries({{entry, data}});
}

QByteArray TDocxPackage::withEntries(const std::vector<std::pair<QString, QByteArray>> &entries) const
{
    QString problem;
    QByteArray bytes = writeArchive(FBytes, entries, &problem);
    if (bytes.isEmpty())
        throw EWordError(WordConst::ErrWriteFailed,
                         FDisplayName + QStringLiteral(": cannot write the package (") + problem + QLatin1Char(')'));
    return bytes;
}
