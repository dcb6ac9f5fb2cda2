/*
 * Builds Qt Charts pictures for the finance windows and draws them to images for printing.
 * newChart and amountAxis give each chart the same bold title font, no animation and a value axis
 * with headroom; horizontalBars serves both the expense and the debtor charts, while
 * feesAndPayments builds a grouped vertical series. render puts a chart into a temporary scene,
 * makes its layout finish, and paints it onto a white image.
 */
#include "finance/FinanceCharts.h"

#include "ui/ReportPrinter.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <memory>

namespace maktab::financeCharts {

const QString kNoKind = QStringLiteral("بدون نوع");

namespace {

QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    QFont font(ReportPrinter::arabicFontFamily());
    font.setPointSize(11);
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Numbers on the chart are not localized, so labels use plain digits.
    chart->setLocalizeNumbers(false);
    return chart;
}

QValueAxis *amountAxis(double max)
{
    auto *axis = new QValueAxis;
    // Twenty percent headroom above the largest value before nice rounding: a largest bar of 500
    // asks for 0..600; with no positive value the range is 0..1, so the axis is never empty.
    axis->setRange(0, max > 0 ? max * 1.2 : 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->applyNiceNumbers();
    return axis;
}

// Bars laid horizontally, one category per label, the first label on top.
QChart *horizontalBars(const QString &title, const QString &setName, const QStringList &labels,
                       const QList<double> &values)
{
    QChart *chart = newChart(title);
    auto *set = new QBarSet(setName);
    // Qt draws the first category at the bottom: reversed, the largest comes first from the top.
    QStringList categories;
    // labels and values must be the same length. With labels A, B, C the categories become C, B,
    // A, so A, added last, is drawn on top.
    for (qsizetype i = values.size() - 1; i >= 0; --i) {
        *set << values[i];
        categories << labels[i];
    }
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    // Outside the bar, so a small amount stays readable.
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto *axisY = new QBarCategoryAxis;
    axisY->append(categories);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    // An empty list sizes the axis from 0, which gives the 0..1 range.
    QValueAxis *axisX = amountAxis(values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend()));
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    chart->legend()->hide();
    return chart;
}

} // namespace

QChart *expensesByKind(const QList<KindTotal> &totals)
{
    QStringList labels;
    QList<double> values;
    for (const KindTotal &t : totals) {
        // Both "0" and an empty kind show as kNoKind.
        labels << (t.kind == QLatin1String("0") || t.kind.isEmpty() ? kNoKind : t.kind);
        values << t.amount;
    }
    return horizontalBars(QStringLiteral("المصاريف حسب النوع"), QStringLiteral("المصاريف"), labels, values);
}

QChart *feesAndPayments(const QList<MonthAmounts> &months)
{
    QChart *chart = newChart(QStringLiteral("الاتعاب والمبالغ المحصلة حسب الشهر"));
    auto *fees = new QBarSet(QStringLiteral("الاتعاب المتفق عليها"));
    auto *paid = new QBarSet(QStringLiteral("المبالغ المحصلة"));
    QStringList categories;
    double max = 0;
    for (const MonthAmounts &m : months) {
        *fees << m.fees;
        *paid << m.paid;
        categories << m.month.toString(QStringLiteral("yyyy/MM"));
        // max covers both sets, so neither series is cut off by the axis.
        max = std::max({max, m.fees, m.paid});
    }
    auto *series = new QBarSeries;
    series->append(fees);
    series->append(paid);
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    // More than six month labels are turned vertical.
    if (categories.size() > 6)
        axisX->setLabelsAngle(-90);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    QValueAxis *axisY = amountAxis(max);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    return chart;
}

QChart *topDebtors(const QList<ClientOwing> &clients)
{
    QStringList labels;
    QList<double> values;
    for (const ClientOwing &c : clients) {
        labels << c.name;
        values << c.credit;
    }
    return horizontalBars(QStringLiteral("الموكلون الاكثر دينا"), QStringLiteral("المبلغ المدان"), labels, values);
}

QImage render(QChart *chart, const QSize &size)
{
    QGraphicsScene scene;
    scene.addItem(chart);   // the scene deletes the chart
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // The chart lays its axes out on posted events; run them before drawing.
    QCoreApplication::sendPostedEvents();
    // The layout is activated between two flushes so events it posts are also delivered before
    // painting.
    if (chart->layout())
        chart->layout()->activate();
    QCoreApplication::sendPostedEvents();
    QImage image(size, QImage::Format_ARGB32);
    // The white fill comes first, so any pixel the scene leaves unpainted prints white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

} // namespace maktab::financeCharts
