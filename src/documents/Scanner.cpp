/*
 * Drives scanners through the SANE library: a Scanner starts the library once, lists devices,
 * describes each device's plain user-facing options and acquires one page as a QImage. Each
 * options() or acquire() call opens its own OpenDevice, which cancels and closes the handle when
 * the call returns, so no device stays open between calls. acquire() applies the caller's settings
 * by option name, then starts and reads frames until the backend marks the last one, and toImage()
 * merges those frames into a grayscale or RGB image. On failure the result is empty and the reason
 * goes to the optional error text.
 */
#include "documents/Scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <cstring>
#include <optional>
#include <vector>

namespace maktab {

namespace {

QString statusText(SANE_Status s) { return QString::fromLocal8Bit(sane_strstatus(s)); }

// error may be null when the caller does not want the message.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// An open device, closed (and any scan cancelled) when it goes.
class OpenDevice {
public:
    // Returns the backend's status; callers check it before using handle().
    SANE_Status open(const QString &name)
    {
        return sane_open(name.toLocal8Bit().constData(), &m_handle);
    }
    // Cancelling before closing drops a scan still running, or pages left in a feeder, before the
    // handle goes away.
    ~OpenDevice()
    {
        if (m_handle) {
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    SANE_Handle handle() const { return m_handle; }

    // Option 0 holds the number of options, itself included. If it cannot be read the count is 0,
    // and every loop over options does nothing.
    int optionCount() const
    {
        SANE_Int n = 0;
        if (sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD)
            return 0;
        return n;
    }

    // Searches from index 1, past the count option, comparing the Latin-1 name with each
    // descriptor's name; returns -1 when none matches. The count is re-read on each pass.
    int find(const QString &name) const
    {
        const QByteArray wanted = name.toLatin1();
        for (int i = 1; i < optionCount(); ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i);
            if (d && d->name && wanted == d->name)
                return i;
        }
        return -1;
    }

private:
    SANE_Handle m_handle = nullptr;
};

// Only single-word booleans, integers and fixed-point values, plus strings, qualify. Number
// arrays, buttons and groups are left out, because describe and applySetting handle only one word
// or one string.
bool isScalar(const SANE_Option_Descriptor *d)
{
    switch (d->type) {
    case SANE_TYPE_BOOL:
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED:
        return d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
    case SANE_TYPE_STRING:
        return true;
    default:
        return false;
    }
}

QString unitText(SANE_Unit u)
{
    switch (u) {
    case SANE_UNIT_PIXEL: return QStringLiteral("px");
    case SANE_UNIT_BIT: return QStringLiteral("bit");
    case SANE_UNIT_MM: return QStringLiteral("mm");
    case SANE_UNIT_DPI: return QStringLiteral("dpi");
    case SANE_UNIT_PERCENT: return QStringLiteral("%");
    case SANE_UNIT_MICROSECOND: return QStringLiteral("µs");
    default: return QString();
    }
}

// Fixed values carry 16 fraction bits: a word of 65536 becomes 1.0 and 98304 becomes 1.5; integers
// pass unchanged.
double number(const SANE_Option_Descriptor *d, SANE_Word w)
{
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

std::optional<ScanOption> describe(SANE_Handle h, int index)
{
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, index);
    // Only named, scalar, active and settable options not marked advanced are offered, so the list
    // holds what a user can change under the current settings.
    if (!d || !d->name || !*d->name || !isScalar(d) || !SANE_OPTION_IS_ACTIVE(d->cap)
        || !SANE_OPTION_IS_SETTABLE(d->cap) || (d->cap & SANE_CAP_ADVANCED))
        return std::nullopt;
    // At least one word plus one zero byte: a string that fills all d->size bytes still ends in a
    // terminator, and a numeric read always has a full word to copy from.
    std::vector<char> buf(std::max<size_t>(d->size, sizeof(SANE_Word)) + 1, 0);
    if (sane_control_option(h, index, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    ScanOption o;
    o.name = QString::fromLatin1(d->name);
    o.title = QString::fromUtf8(d->title ? d->title : d->name);
    o.unit = unitText(d->unit);
    SANE_Word w = 0;
    std::memcpy(&w, buf.data(), sizeof w);
    switch (d->type) {
    case SANE_TYPE_BOOL:
        o.kind = ScanOption::Kind::Bool;
        o.value = w == SANE_TRUE;
        break;
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED:
        o.kind = d->type == SANE_TYPE_INT ? ScanOption::Kind::Int : ScanOption::Kind::Fixed;
        o.value = d->type == SANE_TYPE_INT ? QVariant(int(w)) : QVariant(SANE_UNFIX(w));
        // A range gives min and max, and a word list gives its entries; element 0 of the word list
        // is the count, so the entries sit at 1..count.
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            o.hasRange = true;
            o.min = number(d, d->constraint.range->min);
            o.max = number(d, d->constraint.range->max);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
                o.numberChoices << number(d, d->constraint.word_list[i]);
        }
        break;
    default:
        o.kind = ScanOption::Kind::Text;
        o.value = QString::fromUtf8(buf.data());
        // The string list ends with a null pointer.
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list)
            for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
                o.textChoices << QString::fromUtf8(*s);
        break;
    }
    return o;
}

SANE_Status applySetting(SANE_Handle h, int index, const QVariant &value)
{
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, index);
    if (!d || !isScalar(d))
        return SANE_STATUS_INVAL;
    if (!SANE_OPTION_IS_ACTIVE(d->cap))
        return SANE_STATUS_GOOD;   // switched off by a setting applied before it
    SANE_Int info = 0;
    if (d->type == SANE_TYPE_STRING) {
        // The zero-filled buffer and a copy of at most size - 1 bytes keep the text terminated;
        // longer text is cut to fit.
        std::vector<char> buf(d->size + 1, 0);
        const QByteArray text = value.toString().toUtf8();
        std::strncpy(buf.data(), text.constData(), d->size > 0 ? d->size - 1 : 0);
        return sane_control_option(h, index, SANE_ACTION_SET_VALUE, buf.data(), &info);
    }
    // Numbers are taken through double: 299.6 becomes 300 for an integer option, and 2.5 becomes
    // 2.5 * 65536 = 163840 for a fixed one.
    SANE_Word w = 0;
    if (d->type == SANE_TYPE_BOOL)
        w = value.toBool() ? SANE_TRUE : SANE_FALSE;
    else if (d->type == SANE_TYPE_INT)
        w = SANE_Word(qRound(value.toDouble()));
    else
        w = SANE_FIX(value.toDouble());
    return sane_control_option(h, index, SANE_ACTION_SET_VALUE, &w, &info);
}

// One frame as the backend delivered it.
struct Frame {
    SANE_Parameters p{};
    QByteArray data;

    // Single-channel formats (gray and each separate colour plane) have one sample per pixel; RGB
    // has three.
    int channels() const { return p.format == SANE_FRAME_RGB ? 3 : 1; }
    int lines() const
    {
        // p.lines may not be known in advance; the count then comes from the bytes read, so 120000
        // bytes at 600 bytes per line give 200 lines.
        if (p.lines > 0)
            return p.lines;
        return p.bytes_per_line > 0 ? int(data.size() / p.bytes_per_line) : 0;
    }
    // Sample `c` of pixel (x, y) as 0..255.
    int sample(int x, int y, int c) const
    {
        const int channels = this->channels();
        const qsizetype row = qsizetype(y) * p.bytes_per_line;
        switch (p.depth) {
        // Bits are packed most significant first: gray pixel x = 10 is bit 10, in byte 1 of the
        // row at shift 7 - 2 = 5. Bits past the data read as white.
        case 1: {
            const int bit = x * channels + c;
            const qsizetype at = row + bit / 8;
            if (at >= data.size())
                return 255;
            // Set bits are black.
            return (uchar(data[at]) >> (7 - bit % 8)) & 1 ? 0 : 255;
        }
        // Samples are copied in host byte order and only the high byte is kept, so 0xABCD becomes
        // 171; reads past the data give 0.
        case 16: {
            const qsizetype at = row + qsizetype(x * channels + c) * 2;
            if (at + 1 >= data.size())
                return 0;
            quint16 v;
            std::memcpy(&v, data.constData() + at, 2);
            return v >> 8;
        }
        default: {
            const qsizetype at = row + x * channels + c;
            return at < data.size() ? uchar(data[at]) : 0;
        }
        }
    }
};

SANE_Status readFrame(SANE_Handle h, Frame &f)
{
    // Parameters are taken before reading, once per frame, since they describe that frame's
    // layout.
    SANE_Status s = sane_get_parameters(h, &f.p);
    if (s != SANE_STATUS_GOOD)
        return s;
    std::vector<SANE_Byte> chunk(64 * 1024);
    for (;;) {
        SANE_Int len = 0;
        // Reads 64 KiB at a time. Bytes returned together with EOF are appended before the loop
        // ends, and EOF counts as success.
        s = sane_read(h, chunk.data(), SANE_Int(chunk.size()), &len);
        if (len > 0)
            f.data.append(reinterpret_cast<const char *>(chunk.data()), len);
        if (s == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (s != SANE_STATUS_GOOD)
            return s;
    }
}

QImage toImage(const std::vector<Frame> &frames)
{
    if (frames.empty())
        return {};
    const Frame &first = frames.front();
    const int width = first.p.pixels_per_line;
    const int height = first.lines();
    // Size and depth come from the first frame only; a depth other than 1, 8 or 16 gives a null
    // image.
    if (width <= 0 || height <= 0 || (first.p.depth != 1 && first.p.depth != 8 && first.p.depth != 16))
        return {};
    // A lone gray frame becomes an 8-bit grayscale image.
    if (first.p.format == SANE_FRAME_GRAY && frames.size() == 1) {
        QImage img(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            uchar *line = img.scanLine(y);
            for (int x = 0; x < width; ++x)
                line[x] = uchar(first.sample(x, y, 0));
        }
        return img;
    }
    // Colour: one RGB frame, or a red, a green and a blue frame.
    const Frame *planes[3] = {nullptr, nullptr, nullptr};
    // An RGB frame, or any frame that is not a single colour plane, fills all three slots.
    // Separate red, green and blue frames fill one slot each, and a later frame of the same colour
    // replaces an earlier one.
    for (const Frame &f : frames) {
        switch (f.p.format) {
        case SANE_FRAME_RED: planes[0] = &f; break;
        case SANE_FRAME_GREEN: planes[1] = &f; break;
        case SANE_FRAME_BLUE: planes[2] = &f; break;
        default: planes[0] = planes[1] = planes[2] = &f; break;
        }
    }
    // A missing plane, for example when only red and green were received, gives a null image.
    if (!planes[0] || !planes[1] || !planes[2])
        return {};
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const Frame *f = planes[c];
                // A three-channel frame supplies channel c; a plane frame supplies its only
                // channel.
                line[x * 3 + c] = uchar(f->sample(x, y, f->channels() == 3 ? c : 0));
            }
    }
    return img;
}

} // namespace

Scanner::Scanner()
{
    SANE_Int version = 0;
    // The library version is not checked; the object only records whether the start succeeded, and
    // every other call returns early when it did not.
    m_available = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

Scanner::~Scanner()
{
    // sane_exit is called only when sane_init succeeded.
    if (m_available)
        sane_exit();
}

QList<ScanDevice> Scanner::devices() const
{
    QList<ScanDevice> out;
    if (!m_available)
        return out;
    const SANE_Device **list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return out;
    for (const SANE_Device **d = list; *d; ++d) {
        ScanDevice dev;
        dev.name = QString::fromLocal8Bit((*d)->name);
        // The product is vendor plus model; when both are empty, the device name is shown instead.
        dev.product = (QString::fromUtf8((*d)->vendor) + QLatin1Char(' ') + QString::fromUtf8((*d)->model)).trimmed();
        if (dev.product.isEmpty())
            dev.product = dev.name;
        out << dev;
    }
    return out;
}

QList<ScanOption> Scanner::options(const QString &device, QString *error) const
{
    QList<ScanOption> out;
    if (!m_available) {
        setError(error, QStringLiteral("scanner library not started"));
        return out;
    }
    OpenDevice dev;
    const SANE_Status s = dev.open(device);
    if (s != SANE_STATUS_GOOD) {
        setError(error, statusText(s));
        return out;
    }
    // describe filters each option. The index is not kept, because settings are later matched by
    // name.
    for (int i = 1; i < dev.optionCount(); ++i)
        if (auto o = describe(dev.handle(), i))
            out << *o;
    return out;
}

QImage Scanner::acquire(const QString &device, const QMap<QString, QVariant> &settings, QString *error) const
{
    if (!m_available) {
        setError(error, QStringLiteral("scanner library not started"));
        return {};
    }
    OpenDevice dev;
    SANE_Status s = dev.open(device);
    if (s != SANE_STATUS_GOOD) {
        setError(error, statusText(s));
        return {};
    }
    // The settings that change which others exist go first.
    QStringList order;
    // Source, mode and bit depth are applied first, in that order, since they can switch other
    // options on or off; the rest follow in the map's key order. Settings of resolution and mode
    // apply mode first, then resolution.
    for (const char *first : {SANE_NAME_SCAN_SOURCE, SANE_NAME_SCAN_MODE, SANE_NAME_BIT_DEPTH})
        if (settings.contains(QLatin1String(first)))
            order << QLatin1String(first);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        if (!order.contains(it.key()))
            order << it.key();
    for (const QString &name : order) {
        const int index = dev.find(name);
        if (index < 0)
            continue;   // an option this device does not offer
        // The first setting the backend refuses aborts the scan, and the error names that option
        // before the status.
        s = applySetting(dev.handle(), index, settings.value(name));
        if (s != SANE_STATUS_GOOD) {
            setError(error, name + QStringLiteral(": ") + statusText(s));
            return {};
        }
    }
    // One page: the frames of the first image only; the device's destructor
    // cancels whatever a feeder still holds.
    std::vector<Frame> frames;
    // Each frame needs its own sane_start. Colour sent as separate planes arrives as up to three
    // frames, and the loop stops at the last frame or after three, whichever comes first.
    for (;;) {
        s = sane_start(dev.handle());
        if (s != SANE_STATUS_GOOD) {
            setError(error, statusText(s));
            return {};
        }
        Frame f;
        s = readFrame(dev.handle(), f);
        if (s != SANE_STATUS_GOOD) {
            setError(error, statusText(s));
            return {};
        }
        const bool last = f.p.last_frame;
        frames.push_back(std::move(f));
        if (last || frames.size() >= 3)
            break;
    }
    // A null image from toImage means a size, depth or mix of frames it cannot convert.
    QImage img = toImage(frames);
    if (img.isNull())
        setError(error, QStringLiteral("unsupported image format"));
    return img;
}

} // namespace maktab
