/*
 * Draws one employee as a photo with lines of details over it. ShowEmployee takes the id as text,
 * has ReadPhotoEmployee query the database, loads the photo file and asks for a repaint.
 * paintEvent draws only from the lines and image kept by that call, so painting never touches the
 * database.
 */
#include "access/monitor/live/DockPhoto.h"

#include "access/service/DataService.h"
#include "access/service/PhotoFiles.h"
#include "core/Language.h"
#include "core/db/DataBase.h"
#include "ui/UiServices.h"

#include <QPainter>

namespace {

constexpr unsigned kLabels = 0xD0000015;
// Label ids of the six lines: name, code, gender, department, job, telephone.
constexpr unsigned kLabelIds[6] = {2, 3, 5, 4, 7, 9};

} // namespace

// The output is written only once a row is found; on 0 or an error the caller's struct stays as it
// was. The LEFT JOIN keeps an employee without a department, whose line then shows just its label.
int ReadPhotoEmployee(int employeeId, PhotoEmployee& employee)
{
    CDataBase db;
    int r = OpenServiceDatabase(db);
    if (r < 0)
        return r;
    r = db.Query(QStringLiteral("SELECT e.EmployeeName, e.Code, e.Gender, d.DepartmentName, e.Job, e.Telephone, e.Photo "
                                "FROM Employee e LEFT JOIN Department d ON e.DepartmentID = d.DepartmentID "
                                "WHERE e.EmployeeID = ?"),
                 {employeeId});
    if (r < 0)
        return r;
    if (!db.HasData())
        return 0;
    const auto text = [&db](int column) { return db.IsNullField(column) ? QString() : db.GetField(column).toString(); };
    const QString gender = LangText(0, 0, db.GetField(2).toInt() == 0 ? 14 : 15);
    const QString values[6] = {text(0), text(1), gender, text(3), text(4), text(5)};
    employee.lines.clear();
    for (int i = 0; i < 6; ++i)
        employee.lines << LangText(1, kLabels, kLabelIds[i]) + QStringLiteral(": ") + values[i];
    employee.photo = text(6);
    return 1;
}

CDockPhoto::CDockPhoto() = default;

void CDockPhoto::ShowEmployee(const QString& idText)
{
    // An employee whose photo did not load is read again on each call.
    if (idText.compare(m_current, Qt::CaseInsensitive) == 0 && !m_photo.isNull())
        return;
    // The old content goes before the read, so an unknown id or a failed read leaves the pane
    // empty instead of showing the previous employee.
    m_current = idText;
    m_lines.clear();
    m_photo = QImage();
    bool ok = false;
    const int id = idText.toInt(&ok);
    if (ok && id != -1) {
        ++m_reads;
        PhotoEmployee employee;
        if (ReadPhotoEmployee(id, employee) > 0) {
            m_lines = employee.lines;
            // Only a bare name inside "Photos" becomes a path.
            const QString path = employee.photo.isEmpty() ? QString() : PhotoPath(employee.photo);
            if (!path.isEmpty())
                m_photo.load(path);
        }
    }
    update();
}

void CDockPhoto::paintEvent(QPaintEvent* e)
{
    CDockPane::paintEvent(e);
    QPainter p(this);
    const QRect area = ClientRect();
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(area, face);
    if (!m_photo.isNull()) {
        // Scaled down with its aspect kept, never enlarged, centred.
        QSize size = m_photo.size();
        // A 400 x 600 photo in a 200 x 200 area becomes 133 x 200 and starts 33 pixels from the
        // left edge.
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        const QRect placed(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                           size.width(), size.height());
        p.drawImage(placed, m_photo);
    }
    if (m_lines.isEmpty() || m_lines[0].isEmpty())
        return;
    p.setFont(UiBoldFont());
    const int h = p.fontMetrics().height();
    // The lines are drawn twice, first in white, then in dark blue one pixel further right and
    // down, which keeps them readable on dark and light photos.
    for (int pass = 0; pass < 2; ++pass) {
        p.setPen(pass == 0 ? QColor(Qt::white) : QColor(0x00, 0x00, 0x64));
        for (int i = 0; i < m_lines.size(); ++i)
            p.drawText(area.left() + 10 + pass, area.top() + 10 + i * (h + 5) + pass + p.fontMetrics().ascent(), m_lines[i]);
    }
}

#include "moc_DockPhoto.cpp"
