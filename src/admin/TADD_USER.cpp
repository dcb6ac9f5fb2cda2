/*
 * A modal form that edits a copy of one account: its name, password, kind (two entries) and a
 * photo shown in a framed label. choosePhoto() reads a JPEG file into m_chosenPhoto, and record()
 * merges the typed values onto the copy. confirm() checks the name, and the password only for id
 * 0, then calls accept(). edit() uses dlg::onAccept to hook the caller's save into that accept
 * step, so a save that throws DbError is reported through dbCall and the dialog stays open with
 * everything typed.
 */
#include "admin/TADD_USER.h"

#include "admin/AdminTexts.h"
#include "ui/DbGuard.h"
#include "ui/Prompter.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace maktab {

TADD_USER::TADD_USER(const QSqlDatabase &db, const AccountRecord &account, QWidget *parent)
    : dlg::CheckedDialog(parent)
    , m_account(account)
{
    setObjectName(QStringLiteral("ADD_USER"));
    setWindowTitle(QStringLiteral("اضافة وتعديل على مستخدم"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(460);

    auto *header = new QLabel(QStringLiteral("ادخل بيانات المستخدم "), this);
    header->setObjectName(QStringLiteral("sLabel1"));
    QFont f = header->font();
    f.setBold(true);
    header->setFont(f);

    m_name = new QLineEdit(account.name, this);
    m_name->setObjectName(QStringLiteral("DBEdit1"));
    dlg::limitToColumn(m_name, db, QStringLiteral("user"), QStringLiteral("Us_Nom"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("DBEdit2"));
    m_password->setEchoMode(QLineEdit::Password);
    // Only existing accounts get this hint. This matches confirm(), which demands a password only
    // when the id is 0.
    if (account.id != 0)
        m_password->setPlaceholderText(QStringLiteral("اتركها فارغة للابقاء على كلمة المرور الحالية"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("sComboBox1"));
    m_type->addItems({admin_texts::lawyer(), admin_texts::assistant()});
    // record() stores currentIndex() back as the type, so the order of the two entries defines the
    // stored codes. Type 1 shows the second entry, and any other stored value shows the first.
    m_type->setCurrentIndex(account.type == 1 ? 1 : 0);

    auto *form = new QFormLayout;
    auto addRow = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    addRow(QStringLiteral("اسم المستخدم :"), m_name);
    addRow(QStringLiteral("كلمة المــرور :"), m_password);
    addRow(QStringLiteral("نوع المستخدم :"), m_type);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setFixedSize(110, 110);
    m_picture->setScaledContents(true);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAccessibleName(QStringLiteral("صورة المستخدم"));
    // An account without stored bytes shows the built-in picture. record() falls back to the same
    // bytes, so a saved record carries an image whenever the encoding below succeeded.
    showPhoto(account.photo.isEmpty() ? defaultPhoto() : account.photo);

    auto *change = new QPushButton(QStringLiteral("تغيير الصورة"), this);
    change->setObjectName(QStringLiteral("LinkPhoto"));
    change->setFlat(true);
    connect(change, &QPushButton::clicked, this, &TADD_USER::choosePhoto);

    auto *ok = new QPushButton(QStringLiteral("تاكيد المعلومات"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TADD_USER::confirm);

    auto *pictureBox = new QVBoxLayout;
    pictureBox->addWidget(m_picture, 0, Qt::AlignHCenter);
    pictureBox->addWidget(change, 0, Qt::AlignHCenter);
    auto *middle = new QHBoxLayout;
    middle->addLayout(form, 1);
    middle->addLayout(pictureBox);
    auto *root = new QVBoxLayout(this);
    root->addWidget(header);
    root->addLayout(middle);
    root->addWidget(ok);
}

QByteArray TADD_USER::defaultPhoto()
{
    // The picture is drawn and encoded once, on the first call, and the same bytes are returned
    // afterwards. C++ runs a static local initializer only once, even with concurrent first
    // callers.
    static const QByteArray bytes = [] {
        QPixmap pm(128, 128);
        pm.fill(QColor(0xe8, 0xec, 0xf1));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x8a, 0x99, 0xab));
        p.drawEllipse(QRectF(40, 18, 48, 48));
        QPainterPath body;
        body.addRoundedRect(QRectF(18, 74, 92, 70), 36, 36);
        p.drawPath(body);
        // The painter must end before the pixmap is saved, so that everything drawn is in it.
        p.end();
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        pm.save(&buf, "JPG", 90);
        return out;
    }();
    return bytes;
}

void TADD_USER::showPhoto(const QByteArray &bytes)
{
    QPixmap pm;
    // Bytes that do not decode as an image, such as an empty or damaged file, clear the label
    // instead of leaving the previous picture on screen.
    if (pm.loadFromData(bytes))
        m_picture->setPixmap(pm);
    else
        m_picture->clear();
}

void TADD_USER::choosePhoto()
{
    const QString file = prompter().openFileName(this, QStringLiteral("تغيير الصورة"), QString(),
                                                 QStringLiteral("JPEG PHOTO (*.jpg)"));
    // An empty name means the file dialog was cancelled, so the current photo stays.
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        prompter().warning(this, windowTitle(), QStringLiteral("تعذر فتح الملف :\n") + file);
        return;
    }
    // record() prefers these bytes over the account's own photo whenever they are not empty.
    m_chosenPhoto = f.readAll();
    showPhoto(m_chosenPhoto);
}

AccountRecord TADD_USER::record() const
{
    // The record starts from the copy given to the constructor, so fields the form does not show,
    // such as id, carry through to the save.
    AccountRecord r = m_account;
    r.name = m_name->text().trimmed();
    // The password is taken untrimmed. An empty one for an existing account is passed on as empty.
    r.password = m_password->text();
    r.type = m_type->currentIndex();
    if (!m_chosenPhoto.isEmpty())
        r.photo = m_chosenPhoto;
    else if (r.photo.isEmpty())
        r.photo = defaultPhoto();
    return r;
}

void TADD_USER::confirm()
{
    // Refused here, before anything reaches the database.
    if (m_name->text().trimmed().isEmpty()) {
        prompter().warning(this, windowTitle(), admin_texts::emptyName());
        m_name->setFocus();
        return;
    }
    if (m_account.id == 0 && m_password->text().isEmpty()) {
        prompter().warning(this, windowTitle(), admin_texts::emptyPassword());
        m_password->setFocus();
        return;
    }
    // The hook that edit() installs can refuse acceptance and keep the dialog open. result() is
    // checked so that saved() is emitted only after a real acceptance.
    accept();
    if (result() == QDialog::Accepted)
        emit saved();
}

bool TADD_USER::edit(const QSqlDatabase &db, AccountRecord &account,
                     const std::function<void(const AccountRecord &)> &save, QWidget *parent)
{
    // The dialog lives on the stack of this call, so record() can still be read after exec()
    // returns.
    TADD_USER dlg(db, account, parent);
    // On accept, the hook saves dlg.record() inside dbCall, and dbCall's result decides whether
    // the dialog closes.
    dlg::onAccept(&dlg, [&] { return dbCall(&dlg, dlg.windowTitle(), [&] { save(dlg.record()); }); });
    if (prompter().exec(&dlg) != QDialog::Accepted)
        return false;
    // The caller's account is overwritten only on acceptance, with the same record that was saved.
    account = dlg.record();
    return true;
}

} // namespace maktab
