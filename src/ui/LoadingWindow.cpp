/*
 * Registers a progress handler on opening and unregisters it on closing, naming the same object
 * and method; the handler itself does nothing.
 */
#include "ui/LoadingWindow.h"

#include "engine/registry.h"

HEXODUS_COMPONENT(LoadingWindow);

void LoadingWindow::InitMsg() {
  Send::RegisterMsg(SendType::LoadingProgress, BroadcastCallBack::Of(this, &LoadingWindow::OnLoadingProgress));
}

void LoadingWindow::ClearMsg() {
  Send::UnregisterMsg(SendType::LoadingProgress, BroadcastCallBack::Of(this, &LoadingWindow::OnLoadingProgress));
}

void LoadingWindow::OnLoadingProgress(const SendArgs&) {}
