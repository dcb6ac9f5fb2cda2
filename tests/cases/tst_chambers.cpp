// The chambers of a court class: made available in the settings window, then
// offered by the browser's class section; the editor lists a class's chambers.
#include "OfficeFixture.h"
#include "admin/TFSetting.h"
#include "cases/TFSowAffaire.h"
#include "cases/TF_ADD_AFFAIRE.h"
#include "support/ScriptedPrompter.h"
#include "ui/GridServices.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace maktab;
using namespace maktab::test;

namespace {

// The grid cell of section `naId` under class column `classPos` (0 to 6).
QModelIndex cellOf(QTableView *grid, int naId, int classPos)
{
    // Gets the row whose Na_id equals naId and, in that row, the class column named N plus
    // classPos + 1; for example, classPos 1 gives "N2". If no row has that Na_id, the index comes
    // back invalid. If the model has no such column, indexOf gives -1, which also makes the index
    // invalid.
    auto *model = qobject_cast<QSqlQueryModel *>(grid->model());
    const int column = model->record().indexOf(QStringLiteral("N%1").arg(classPos + 1));
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->record(r).value(QStringLiteral("Na_id")).toInt() == naId)
            return model->index(r, column);
    return {};
}

// Lists what the browser offers for one class. tabChanged comes first, then the header button of
// that class is clicked. The texts of all radio buttons whose object name starts with "Nature" are
// collected; an empty list means the section offers nothing.
QStringList sectionChoices(TFSowAffaire &b, int classPos)
{
    b.tabChanged();
    // The Latin-1 bytes are kept in a named array so that constData stays valid while the child is
    // looked up.
    const QByteArray header = QStringLiteral("SectionHeader%1").arg(classPos).toLatin1();
    QTest::mouseClick(child<QToolButton>(&b, header.constData()), Qt::LeftButton);
    QStringList names;
    for (QRadioButton *rb : b.findChildren<QRadioButton *>())
        if (rb->objectName().startsWith(QLatin1String("Nature")))
            names << rb->text();
    return names;
}

// Gathers column 0 of every result row, in the order the statement returns them.
QStringList namesOf(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q = sql::exec(db, statement);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Checks that a chamber made available in the settings grid shows up in the browser. Also checks
// that a cell outside the class columns changes nothing, and that the editor lists a class's
// chambers whatever their flags are.
class TstChambers : public QObject {
    Q_OBJECT
private slots:
    void settingsMakeChamberAvailable_data();
    void settingsMakeChamberAvailable();
    void nonClassCellChangesNothing();
    void editorFromBrowserListsEveryChamberOfTheClass();
    void screenshots();
};

// Both ways of switching must give the same result: Na_id 1 under class column 0 by the button,
// and Na_id 17 under class column 1 by double click.
void TstChambers::settingsMakeChamberAvailable_data()
{
    QTest::addColumn<int>("naId");
    QTest::addColumn<int>("classPos");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("family section at first-instance courts, by button") << 1 << 0 << false;
    QTest::newRow("civil chamber at councils, by double click") << 17 << 1 << true;
}

void TstChambers::settingsMakeChamberAvailable()
{
    QFETCH(int, naId);
    QFETCH(int, classPos);
    QFETCH(bool, doubleClick);
    Office o;
    ScriptedPrompter p;
    // The name is read before any change so the browser's only offered choice can be compared with
    // it afterwards.
    const QString name = sql::scalar(o.db, QStringLiteral("SELECT Na_Nom FROM nature WHERE Na_id = ?"), {naId}).toString();
    {
        // This browser lives only in this block, so the one built after the switch reads the flags
        // again from scratch.
        GridServices grids(o.cfg);
        TFSowAffaire before(*o.data, grids);
        QVERIFY(sectionChoices(before, classPos).isEmpty());
    }

    TFSetting settings(*o.data);
    settings.show();
    // The chamber grid DBGrid2 is on page 3 of the settings tabs.
    child<QTabWidget>(&settings, "sPageControl1")->setCurrentIndex(3);
    auto *grid = child<QTableView>(&settings, "DBGrid2");
    QModelIndex cell = cellOf(grid, naId, classPos);
    QVERIFY(cell.isValid());
    QCOMPARE(cell.data().toString(), QStringLiteral("غير متوفرة"));
    // The current index is set first because the button acts on the grid's current cell.
    grid->setCurrentIndex(cell);
    if (doubleClick)
        emit grid->doubleClicked(cell);
    else
        child<QPushButton>(&settings, "BtnNatureAvailable")->click();
    // Neither way of switching may ask the user anything.
    QVERIFY(p.asked().empty());
    // The cell is looked up again because switching can refresh the model, which would leave the
    // old index stale.
    cell = cellOf(grid, naId, classPos);
    QCOMPARE(cell.data().toString(), QStringLiteral("متوفرة"));
    // After the refresh, the selection must still be on the same cell.
    QCOMPARE(grid->currentIndex(), cell);
    // The flag column is Na_ plus classPos + 1; for example, classPos 1 reads Na_2.
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT Na_%1 FROM nature WHERE Na_id = ?").arg(classPos + 1), {naId}).toInt(),
             1);
    // Only that class: the other flags stay as they were.
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT SUM(Na_1 + Na_2 + Na_3 + Na_4 + Na_5 + Na_6 + Na_7) FROM nature")).toInt(), 1);

    {
        // A fresh browser must now offer exactly one choice in that class: the nature read at the
        // start.
        GridServices grids(o.cfg);
        TFSowAffaire after(*o.data, grids);
        QCOMPARE(sectionChoices(after, classPos), QStringList{name});
    }

    // A second switch takes it back.
    child<QPushButton>(&settings, "BtnNatureAvailable")->click();
    // The current index is still on the same cell, so a second click switches the flag back and
    // the label returns to its earlier text.
    QCOMPARE(cellOf(grid, naId, classPos).data().toString(), QStringLiteral("غير متوفرة"));
    // A sum of 0 over all seven flags of all rows means no flag is left set anywhere.
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT SUM(Na_1 + Na_2 + Na_3 + Na_4 + Na_5 + Na_6 + Na_7) FROM nature")).toInt(), 0);
}

// Puts the current cell on the Na_Nom column, which is not a class column, then presses the
// button. Exactly one message must be shown and no flag may be set.
void TstChambers::nonClassCellChangesNothing()
{
    Office o;
    ScriptedPrompter p;
    TFSetting settings(*o.data);
    settings.show();
    child<QTabWidget>(&settings, "sPageControl1")->setCurrentIndex(3);
    auto *grid = child<QTableView>(&settings, "DBGrid2");
    auto *model = qobject_cast<QSqlQueryModel *>(grid->model());
    grid->setCurrentIndex(model->index(0, model->record().indexOf(QStringLiteral("Na_Nom"))));
    child<QPushButton>(&settings, "BtnNatureAvailable")->click();
    QCOMPARE(p.messages(), QStringList{QStringLiteral("اختر خانة القسم تحت الجهة القضائية التي تريد تغيير توفره فيها")});
    QCOMPARE(sql::scalar(o.db, QStringLiteral("SELECT SUM(Na_1 + Na_2 + Na_3 + Na_4 + Na_5 + Na_6 + Na_7) FROM nature")).toInt(), 0);
}

void TstChambers::editorFromBrowserListsEveryChamberOfTheClass()
{
    Office o;
    ScriptedPrompter p;
    // One chamber of the council made available: the editor still lists them all.
    sql::exec(o.db, QStringLiteral("UPDATE nature SET Na_2 = 1 WHERE Na_id = 17"));
    // The case only has to exist so that the browser has a row to edit; its id is not compared
    // afterwards.
    const qint64 id = o.caseOf(o.client(QStringLiteral("م")), QStringLiteral("استئناف"), 2, 1, false, 1, 18);
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    b.tabChanged();
    // The editor is created as a child of the browser, which is why findChild on the browser finds
    // it.
    QTest::mouseClick(child<QPushButton>(&b, "BtnEdit"), Qt::LeftButton);
    auto *editor = b.findChild<TF_ADD_AFFAIRE *>();
    QVERIFY(editor);
    auto *natures = child<QComboBox>(editor, "ComboNature");
    QStringList listed;
    for (int i = 0; i < natures->count(); ++i)
        listed << natures->itemText(i);
    // Every nature with Na_Class 2, in Na_id order: 14 of them. The combo must list all of them in
    // that same order, not just the one made available.
    const QStringList council = namesOf(o.db, QStringLiteral("SELECT Na_Nom FROM nature WHERE Na_Class = 2 ORDER BY Na_id"));
    QCOMPARE(council.size(), 14);
    QCOMPARE(listed, council);
    // The selected item carries Na_id 18, a chamber whose flag is still 0, so selection does not
    // depend on availability.
    QCOMPARE(natures->currentData().toInt(), 18);
    QVERIFY(p.messages().isEmpty());
    Q_UNUSED(id);
}

// Pictures for the notes, taken only when MAKTAB_SCREENSHOT_DIR is set.
void TstChambers::screenshots()
{
    // Without the directory the test is skipped, so normal runs write no files.
    const QString dir = qEnvironmentVariable("MAKTAB_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("MAKTAB_SCREENSHOT_DIR not set");
    Office o;
    ScriptedPrompter p;
    TFSetting settings(*o.data);
    settings.show();
    child<QTabWidget>(&settings, "sPageControl1")->setCurrentIndex(3);
    auto *grid = child<QTableView>(&settings, "DBGrid2");
    // The Na_id 3 cell under class column 0 is made available so that both pictures show a chamber
    // offered.
    grid->setCurrentIndex(cellOf(grid, 3, 0));
    child<QPushButton>(&settings, "BtnNatureAvailable")->click();
    // The short wait lets the grid repaint before it is grabbed.
    QTest::qWait(200);
    QVERIFY(settings.grab().save(dir + QStringLiteral("/settings_chambers.png")));
    GridServices grids(o.cfg);
    TFSowAffaire b(*o.data, grids);
    // A fixed window size keeps the browser picture the same from run to run.
    b.resize(1366, 740);
    b.show();
    // The returned list is not needed; the call only opens section 0 so its choices appear in the
    // picture.
    sectionChoices(b, 0);
    QTest::qWait(200);
    QVERIFY(b.grab().save(dir + QStringLiteral("/browser_section.png")));
}

QTEST_MAIN(TstChambers)
#include "tst_chambers.moc"
