/*
 * Arabic texts shown by the account administration screens: the labels for the two account types
 * and the warnings and refusals those screens show, each built from a literal on every call.
 */
#pragma once
#include <QString>

namespace maktab::admin_texts {

inline QString nextLoginWarning()
{
    return QStringLiteral("حذاري : سيتم تطبيق هذه التغييرات في  تسجيل الدخول \nالقادم للمستخدم");
}
inline QString lawyer() { return QStringLiteral("محــــام"); }
inline QString assistant() { return QStringLiteral("مســـاعد"); }
inline QString assistantRefusal()
{
    return QStringLiteral("لا يمكن للمساعد اضافة او تعديل او حذف المستخدمين، هذه العملية خاصة بالمحامي");
}
inline QString emptyName() { return QStringLiteral("ادخل اسم المستخدم، لا يمكن ترك الاسم فارغا"); }
inline QString emptyPassword() { return QStringLiteral("ادخل كلمة المرور، لا يمكن ترك كلمة المرور فارغة"); }

} // namespace maktab::admin_texts
