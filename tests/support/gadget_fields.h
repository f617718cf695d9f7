#pragma once

#include <QMetaProperty>
#include <QVariant>
#include <QVariantMap>

// The properties of a Q_GADGET held in a QVariant, by name: what QML reads of a row.
inline QVariantMap gadgetFields(const QVariant& value) {
    QVariantMap fields;
    const QMetaObject* meta = value.metaType().metaObject();
    if (!meta)
        return fields;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        fields.insert(QString::fromLatin1(property.name()), property.readOnGadget(value.constData()));
    }
    return fields;
}
