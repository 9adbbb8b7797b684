/*
 * Builds the About box and opens its web link. The constructor asks the language texts and the
 * framework's version, takes the subsystems as name and version pairs from its caller, and lays
 * everything out once; nothing is refreshed afterwards. A click on the link goes through OpenLink,
 * which decides by the address's scheme whether the desktop may open it.
 */
#include "shell/backup/DlgAbout.h"

#include "core/Language.h"
#include "core/VersionControl.h"
#include "ui/DialogFrame.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString FrameworkVersionLine()
{
    // GetAppVersion may give null; the line is then the product title followed by a space.
    const QString* version = GetAppVersion();
    return LangText(0, 0, 0) + u' ' + (version != nullptr ? *version : QString());
}
} // namespace

CDlgAbout::CDlgAbout(const QList<QPair<QString, QString>>& subsystems, QWidget* parent) : CDlgBase(parent)
{
    setWindowTitle(LangText(0, 0, 100));
    auto* title = new QLabel(FrameworkVersionLine(), this);
    auto* copyright = new QLabel(LangText(0, 0, 101), this);
    auto* notice = new QLabel(LangText(0, 0, 2), this);
    notice->setWordWrap(true);
    const QString target = LangText(0, 0, 102);
    m_link = new QLabel(this);
    m_link->setTextFormat(Qt::RichText);
    // Both texts are escaped because the label is rich text: a & or < in a language file would
    // otherwise be read as markup. The target goes in twice, as the address and as the visible
    // text.
    m_link->setText(LangText(0, 0, 1).toHtmlEscaped() + QStringLiteral(" <a href=\"%1\">%2</a>")
                                                          .arg(target.toHtmlEscaped(), target.toHtmlEscaped()));
    connect(m_link, &QLabel::linkActivated, this, [](const QString& link) { OpenLink(link); });
    // The framework's line comes first and the subsystems keep the caller's order, so two
    // subsystems give three lines. VersionList hands back this same text.
    QStringList lines{FrameworkVersionLine()};
    for (const auto& [name, version] : subsystems)
        lines << name + u' ' + version;
    m_versions = new QLabel(lines.join(u'\n'), this);
    m_versions->setFrameShape(QFrame::StyledPanel);
    m_versions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(LangText(1, 2, 1), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgAbout::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(copyright);
    layout->addWidget(m_link);
    layout->addWidget(m_versions, 1);
    layout->addWidget(notice);
    layout->addWidget(separator);
    layout->addWidget(buttons);
    resize(DluX(240), DluY(150));
    ApplyLanguageFont();
    if (const QFont* bold = g_language.GetBoldFont())
        title->setFont(*bold);
    // Comes last, since the language font and the bold title change the room the labels need.
    FixSizeToContents(this);
}

QString CDlgAbout::VersionList() const
{
    return m_versions->text();
}

bool CDlgAbout::OpenLink(const QString& target)
{
    const QUrl url(target.trimmed());
    // A text from the language files: open web pages only, never a program or a file.
    if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
        return false;
    return QDesktopServices::openUrl(url);
}

#include "moc_DlgAbout.cpp"
