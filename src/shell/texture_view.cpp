/*
 * Shows a texture provider's texture as an image node filling this item. setSource only stores the
 * item and schedules a repaint; updatePaintNode fetches the provider, keeps a connection to its
 * textureChanged so each new texture schedules another repaint, and hands the current texture to
 * the node.
 */
#include "shell/texture_view.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTextureProvider>

TextureView::TextureView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void TextureView::setSource(QQuickItem* source) {
    if (m_source == source)
        return;
    m_source = source;
    update();
    emit sourceChanged();
}

QSGNode* TextureView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    // The provider lives on the scene graph's side: asked for here, on its thread.
    QSGTextureProvider* provider =
        m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        if (provider) {
            // Queued: textureChanged comes from the render thread, and update belongs to the
            // item's thread.
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                    Qt::QueuedConnection);
        }
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (!texture || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The provider owns the texture; the node must not free it.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    // A layer draws its picture when its user asks for it.
    if (auto* dynamic = qobject_cast<QSGDynamicTexture*>(texture))
        dynamic->updateTexture();
    node->setTexture(texture);
    node->setRect(boundingRect());
    // The texture object can stay the same while its pixels change.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
