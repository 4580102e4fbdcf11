#pragma once

// The one road by which the user installs, repairs or upgrades software on the node agent's
// host: a fresh plan, refusal of plans that need the user's own hands, the package registries
// the plan downloads from made reachable (mirrors on offer, optionally kept as defaults), the
// exact commands confirmed, then the installation in its progress dialog.
//
// The installation request carries the component ids only: the protocol has no plan id or
// digest, so the node agent plans again and cannot prove that it runs the plan confirmed here.

#include "features/environment/domain/environment_gateways.h"
#include "features/environment/domain/environment_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace features::environment {

// Runs the flow from `context` (its scope gives the gateway and the texts). Returns when the
// flow stops: after the progress dialog closed, or earlier; silently when context goes away, its
// page is no longer shown or the session it started in ends meanwhile (an answer that comes
// after opens and runs nothing). onFinished is the dialog's end-of-installation call. Never throws.
QCoro::Task<void> runSoftwareRepair(QPointer<QWidget> context, QStringList componentIds,
                                    std::function<void()> onFinished);

// The registry part alone: the check of the official registries, the offer of mirrors and the
// offer to keep them.
QCoro::Task<RegistryReadiness> ensureRegistryReady(QPointer<QWidget> context,
                                                   std::shared_ptr<SoftwareEnvironmentGateway> gateway,
                                                   QList<SoftwareRegistryType> types, EnvironmentTexts texts);

}  // namespace features::environment
