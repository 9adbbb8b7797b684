#include "controller/ControllerText.h"

QString RegistryText(unsigned id, const QString& fallback)
{
    Q_UNUSED(id);
    return fallback; // until the language tables are available
}
