/*
 * Builds a form of scanner settings from the backend's option list and reads back only the
 * settings that were changed. The constructor keeps just the options whose name is in the
 * shared-name table. For each kept option it picks one editor widget by the option's kind and
 * choice lists, and files the widget in m_fields under the option name. values() walks the same
 * kept list, reads each widget by its type and compares the result with the value the option
 * arrived with. The keys of m_fields and the widget object names are the backend's option names,
 * so values() maps straight back to what the scanner expects.
 */
#include "documents/TScanOptions.h"

#include "ui/DialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace maktab {

namespace {

// The settings most scanners share, by their Arabic names; the rest (a backend's
// own, named only in its language) keep the backend's values.
const QMap<QString, QString> &arabicNames()
{
    static const QMap<QString, QString> names{
        {QStringLiteral("mode"), QStringLiteral("نمط الألوان")},
        {QStringLiteral("resolution"), QStringLiteral("الدقة")},
        {QStringLiteral("source"), QStringLiteral("مصدر الورق")},
        {QStringLiteral("depth"), QStringLiteral("عمق الألوان")},
        {QStringLiteral("tl-x"), QStringLiteral("بداية المسح أفقيا")},
        {QStringLiteral("tl-y"), QStringLiteral("بداية المسح عموديا")},
        {QStringLiteral("br-x"), QStringLiteral("نهاية المسح أفقيا")},
        {QStringLiteral("br-y"), QStringLiteral("نهاية المسح عموديا")},
        {QStringLiteral("brightness"), QStringLiteral("السطوع")},
        {QStringLiteral("contrast"), QStringLiteral("التباين")},
    };
    return names;
}

// The label is the table's title for the option, else the backend's own title, with any unit added
// in brackets. An option "resolution" with unit "dpi" shows its table title followed by " (dpi)".
QString arabicTitle(const ScanOption &o)
{
    const QString title = arabicNames().value(o.name, o.title);
    return o.unit.isEmpty() ? title : title + QStringLiteral(" (") + o.unit + QLatin1Char(')');
}

// A choice value missing from the table, such as a mode only one backend has, is shown as the
// backend spells it. The raw value stays the combo item's data either way.
QString arabicChoice(const QString &value)
{
    static const QMap<QString, QString> names{
        {QStringLiteral("Color"), QStringLiteral("ملون")},
        {QStringLiteral("Gray"), QStringLiteral("رمادي")},
        {QStringLiteral("Lineart"), QStringLiteral("أبيض وأسود")},
        {QStringLiteral("Flatbed"), QStringLiteral("السطح الزجاجي")},
        {QStringLiteral("Automatic Document Feeder"), QStringLiteral("وحدة تغذية الأوراق")},
        {QStringLiteral("ADF"), QStringLiteral("وحدة تغذية الأوراق")},
    };
    return names.value(value, value);
}

// Up to ten significant digits with no trailing zeros, so 300.0 shows as "300" and 0.5 as "0.5".
QString numberText(double v) { return QString::number(v, 'g', 10); }

} // namespace

TScanOptions::TScanOptions(const QList<ScanOption> &options, QWidget *parent)
    : QDialog(parent)
{
    // When none of the shared settings is present, m_options stays empty and isEmpty() lets the
    // caller scan without showing the form.
    for (const ScanOption &o : options)
        if (arabicNames().contains(o.name))
            m_options << o;
    dlg::setUp(this, "TScanOptions", QStringLiteral("خيارات الماسح الضوئي"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lay->addLayout(form);
    for (const ScanOption &o : std::as_const(m_options)) {
        QWidget *field = nullptr;
        if (o.kind == ScanOption::Kind::Bool) {
            auto *c = new QCheckBox;
            c->setChecked(o.value.toBool());
            field = c;
        } else if (!o.textChoices.isEmpty() || !o.numberChoices.isEmpty()) {
            // Choice lists are tested before Int and Fixed, so a numeric option with a list of
            // allowed values gets a combo box rather than a spin box. Each item's text is the
            // shown label and its data is the raw value sent back.
            auto *c = new QComboBox;
            if (!o.textChoices.isEmpty()) {
                for (const QString &t : o.textChoices)
                    c->addItem(arabicChoice(t), t);
            } else {
                for (double v : o.numberChoices)
                    c->addItem(numberText(v), v);
            }
            // A current value that is not among the choices falls back to the first item. values()
            // then reports that item as a change even if the user never touched the box.
            const int at = c->findData(o.value);
            c->setCurrentIndex(at >= 0 ? at : 0);
            field = c;
        } else if (o.kind == ScanOption::Kind::Int) {
            auto *s = new QSpinBox;
            // Without a range from the backend the box allows -1000000 to 1000000.
            s->setRange(o.hasRange ? int(o.min) : -1000000, o.hasRange ? int(o.max) : 1000000);
            s->setValue(o.value.toInt());
            field = s;
        } else if (o.kind == ScanOption::Kind::Fixed) {
            auto *s = new QDoubleSpinBox;
            s->setDecimals(1);
            s->setRange(o.hasRange ? o.min : -1000000, o.hasRange ? o.max : 1000000);
            s->setValue(o.value.toDouble());
            field = s;
        } else {
            auto *e = new QLineEdit(o.value.toString());
            field = e;
        }
        field->setObjectName(o.name);
        m_fields.insert(o.name, field);
        dlg::addRow(form, arabicTitle(o) + QStringLiteral(" :"), field);
    }
    dlg::addButtons(this, lay, QStringLiteral("مسح الوثيقة"));
}

QMap<QString, QVariant> TScanOptions::values() const
{
    QMap<QString, QVariant> out;
    // Every kept option got a widget of one of the five tested types in the constructor, so one
    // branch of the cast chain matches.
    for (const ScanOption &o : m_options) {
        QWidget *w = m_fields.value(o.name);
        QVariant v;
        if (auto *c = qobject_cast<QCheckBox *>(w))
            v = c->isChecked();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            v = c->currentData();
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            v = s->value();
        else if (auto *s = qobject_cast<QDoubleSpinBox *>(w))
            v = s->value();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            v = e->text();
        // Only what the user changed: a setting sent again could be one that
        // another change (a colour mode) has just switched off.
        if (v.isValid() && v != o.value)
            out.insert(o.name, v);
    }
    return out;
}

} // namespace maktab
