/*
 * Turns database errors into what the user sees. arabicDbMessage lower-cases the server text and
 * tests known phrases in a fixed order; the first match picks the Arabic message, and any other
 * text gets a general one. dbErrorDetail shortens the raw text, and showDbError shows both through
 * the prompter. dbCall runs a callback and turns a DbError into that dialog and a false result.
 */
#include "ui/DbGuard.h"

#include "ui/Prompter.h"

#include "core/TextCut.h"

namespace maktab {

QString arabicDbMessage(const QString &serverText)
{
    const QString t = serverText.toLower();
    // This is checked before "truncated" below, so "String data, right truncated" gets the
    // too-long message rather than the invalid-value one.
    if (t.contains(QLatin1String("data too long")) || t.contains(QLatin1String("string data, right truncat")))
        return QStringLiteral("النص المدخل أطول مما يتسع له الحقل، قصّره ثم أعد المحاولة");
    if (t.contains(QLatin1String("out of range")))
        return QStringLiteral("الرقم المدخل خارج الحدود المقبولة");
    // The date and time test must come before the bare "incorrect" test. Otherwise "Incorrect
    // datetime value" would get the general invalid-value message.
    if (t.contains(QLatin1String("incorrect")) && (t.contains(QLatin1String("date")) || t.contains(QLatin1String("time"))))
        return QStringLiteral("التاريخ المدخل غير صالح");
    if (t.contains(QLatin1String("incorrect")) || t.contains(QLatin1String("truncated")))
        return QStringLiteral("قيمة مدخلة غير صالحة");
    if (t.contains(QLatin1String("duplicate entry")))
        return QStringLiteral("هذا السجل موجود من قبل");
    if (t.contains(QLatin1String("cannot be null")) || t.contains(QLatin1String("doesn't have a default")))
        return QStringLiteral("يجب ملء كل الحقول المطلوبة");
    if (t.contains(QLatin1String("foreign key")) || t.contains(QLatin1String("parent row")))
        return QStringLiteral("هذا السجل مرتبط بسجلات أخرى");
    if (t.contains(QLatin1String("gone away")) || t.contains(QLatin1String("lost connection"))
        || t.contains(QLatin1String("can't connect")) || t.contains(QLatin1String("not open")))
        return QStringLiteral("انقطع الاتصال بقاعدة البيانات، أعد المحاولة");
    // The bare "packet" also catches packet errors that do not name max_allowed_packet. Connection
    // losses that mention packets were already matched above.
    if (t.contains(QLatin1String("max_allowed_packet")) || t.contains(QLatin1String("packet")))
        return QStringLiteral("حجم البيانات أكبر مما يقبله الخادم");
    if (t.contains(QLatin1String("denied")))
        return QStringLiteral("ليست لديك صلاحية لهذه العملية على قاعدة البيانات");
    if (t.contains(QLatin1String("lock wait")) || t.contains(QLatin1String("deadlock")))
        return QStringLiteral("قاعدة البيانات مشغولة الآن، أعد المحاولة بعد لحظات");
    return QStringLiteral("تعذرت العملية بسبب خطأ في قاعدة البيانات، ولم يُحفظ شيء");
}

QString dbErrorDetail(const QString &serverText)
{
    const QString cut = cutText(serverText, kMaxDetailChars);
    // The " …" mark is added only when the cut actually shortened the text. Text within
    // kMaxDetailChars comes back as it was.
    return cut.size() == serverText.size() ? serverText : cut + QStringLiteral(" …");
}

void showDbError(QWidget *parent, const QString &title, const DbError &e)
{
    prompter().errorDetail(parent, title, arabicDbMessage(e.message()), dbErrorDetail(e.message()));
}

bool dbCall(QWidget *parent, const QString &title, const std::function<void()> &call)
{
    try {
        // Only DbError is caught; any other exception goes on to the caller with no dialog.
        call();
        return true;
    } catch (const DbError &e) {
        showDbError(parent, title, e);
        return false;
    }
}

} // namespace maktab
