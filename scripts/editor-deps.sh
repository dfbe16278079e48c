#!/usr/bin/env bash
# Installs the editors that the editor end-to-end tests drive, from Debian's
# packages: Neovim (0.7 on bookworm) and Emacs without X with Eglot (1.9)
# and with lsp-mode (8.0), and pre-commit for the test of our hook.
# Does nothing when they are already installed.
set -euo pipefail

packages=(neovim emacs-nox elpa-eglot elpa-lsp-mode pre-commit)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
