/*
 * Stores the role as a dynamic property on the widget; a factory registered once with Qt reads it
 * back when an interface is requested and returns null for objects without it, leaving those to
 * other factories.
 */
#include "app/widgets/vlmaccessible.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* RoleProperty = "vlmAccessibleRole";

QAccessibleInterface* InterfaceWithRole(const QString&, QObject* object)
{
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid() || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void UseAccessibleRole(QWidget& widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(InterfaceWithRole), true);
    (void)installed;
    widget.setProperty(RoleProperty, int(role));
}
