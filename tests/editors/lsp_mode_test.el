;;; lsp_mode_test.el --- Drives `vorel server' from Emacs with lsp-mode -*- lexical-binding: t -*-

;; Runs in batch mode against the freshly built binary with the lsp-mode
;; configuration of docs/editors.md (Debian's elpa-lsp-mode 8.0) and asserts
;; on what lsp-mode holds: its diagnostics as its UIs place them, the buffer
;; after code actions, hover texts, the point after `lsp-find-definition',
;; document symbols and semantic tokens.
;;
;;   VOREL_BINARY=build/vorel VOREL_TEST_FILE=/tmp/x/Sample.java \
;;     emacs --batch -q -l tests/editors/lsp_mode_test.el
;;
;; Prints one "ok" or "not ok" line per case and exits 0 only when none failed.
;; Every position the cases compare lies after a multi-byte character on its
;; line, where a client and server that count columns differently disagree.

(require 'cl-lib)
(require 'subr-x)
(require 'lsp-mode)

(load (expand-file-name "common.el" (file-name-directory load-file-name)) nil t)

(defun vorel-lsp-keys ()
  "lsp-mode's diagnostics of the buffer, placed as its UIs place them."
  (sort (mapcar (lambda (d)
                  (vorel-key (lsp:diagnostic-code? d)
                             (lsp--position-to-point (lsp:range-start (lsp:diagnostic-range d)))))
                (lsp--get-buffer-diagnostics))
        #'string<))

(defun vorel-lsp-agrees ()
  "Whether lsp-mode holds exactly the findings of `vorel check'."
  (let ((shown (vorel-lsp-keys)))
    (and shown (equal shown (vorel-check-buffer)))))

(defun vorel-publish-count ()
  (length (lsp--get-buffer-diagnostics)))

;; ---- The configuration of docs/editors.md, with the binary's full path ----
(defun vorel-lsp-declare-diagnostic-data (capabilities)
  "Declare `publishDiagnostics.dataSupport': lsp-mode keeps a diagnostic's data."
  (let* ((text (alist-get 'textDocument capabilities))
         (publish (alist-get 'publishDiagnostics text)))
    (setf (alist-get 'publishDiagnostics text) (cons '(dataSupport . t) publish))
    (setf (alist-get 'textDocument capabilities) text)
    capabilities))
(advice-add 'lsp--client-capabilities :filter-return #'vorel-lsp-declare-diagnostic-data)
(setq lsp-semantic-tokens-enable t)
(lsp-register-client
 (make-lsp-client
  :new-connection (lsp-stdio-connection (list vorel-binary "server"))
  :activation-fn (lsp-activate-on "java")
  :server-id 'vorel
  :custom-capabilities '((general . ((positionEncodings . ["utf-32"]))))))
;; ---- end of the documented configuration ----

;; Batch mode: no prompts, no session file, no extras that need a display.
(setq lsp-session-file (expand-file-name "lsp-session" temporary-file-directory)
      lsp-auto-guess-root nil
      lsp-enable-file-watchers nil
      lsp-headerline-breadcrumb-enable nil
      lsp-modeline-code-actions-enable nil
      lsp-modeline-diagnostics-enable nil
      lsp-modeline-workspace-status-enable nil
      lsp-enable-snippet nil
      lsp-diagnostics-provider :none
      lsp-restart 'ignore
      lsp-keep-workspace-alive nil)

(find-file vorel-file)
(java-mode)
(setq indent-tabs-mode nil)
(lsp-workspace-folders-add (file-name-directory vorel-file))

(defvar vorel-attached
  (vorel-case "connect: initialize with UTF-32 positions and a first publish"
    (lsp)
    (vorel-wait "the server" (lambda () (and (lsp-workspaces)
                                             (eq (lsp--workspace-status (car (lsp-workspaces)))
                                                 'initialized))))
    ;; lsp-mode 8.0 predates the field, so it has no accessor for it.
    (vorel-expect-equal (lsp-get (lsp--workspace-server-capabilities (car (lsp-workspaces)))
                                 :positionEncoding)
                        "utf-32" "positionEncoding")
    (vorel-wait "publishDiagnostics after didOpen" (lambda () (> (vorel-publish-count) 0)))))

(when vorel-attached
  (vorel-case "diagnostics: the findings of `vorel check', after a multi-byte edit too"
    (let ((expected (vorel-check-buffer)))
      (unless (cl-some (lambda (k) (string-prefix-p "lowercase-long-literal@" k)) expected)
        (error "the fixture has no findings: %S" expected))
      (vorel-wait "lsp-mode's diagnostics" #'vorel-lsp-agrees))
    ;; Typed after an emoji (two UTF-16 units, one code point) on its line.
    (goto-char (vorel-position-of "  int count("))
    (insert "  /* é𝄞 */ long other = 5l; /* 𝄞𝄞 */ long third = 7l;\n")
    (vorel-wait "diagnostics of the edited text" #'vorel-lsp-agrees)
    (dolist (literal '("5l;" "7l;"))
      (unless (member (vorel-key "lowercase-long-literal" (vorel-position-of literal))
                      (vorel-lsp-keys))
        (error "the finding at %s is not placed on it: %S" literal (vorel-lsp-keys)))))

  (vorel-case "hover: the text of the `int' keyword"
    (goto-char (vorel-position-of "int count("))
    (let* ((hover (lsp-request "textDocument/hover" (lsp--text-document-position-params)))
           (contents (lsp:hover-contents hover))
           (text (if (stringp contents) contents (lsp:markup-content-value contents))))
      (unless (string-match-p (regexp-quote "32-bit signed integer: -2,147,483,648") text)
        (error "hover text: %s" text))))

  (vorel-case "definition: a local used after an emoji"
    (goto-char (vorel-position-of "    return Math.min("))
    (insert "    /* 𝄞 */ total += 1;\n")
    (goto-char (+ (vorel-position-of "/* 𝄞 */ total += 1") (length "/* 𝄞 */ ")))
    (let ((declaration (vorel-position-of "total = 0")))
      (lsp-find-definition)
      (vorel-wait "point on the declaration" (lambda () (= (point) declaration)))))

  (vorel-case "symbols: the class and its members"
    (let ((names (mapcar #'lsp:document-symbol-name (lsp--get-document-symbols))))
      (vorel-expect-equal names '("Sample") "top-level symbols")
      (let* ((class (car (lsp--get-document-symbols)))
             (members (mapcar #'lsp:document-symbol-name (lsp:document-symbol-children? class))))
        (dolist (m '("LIMIT" "other" "third" "count"))
          (unless (cl-some (lambda (n) (string-prefix-p m n)) members)
            (error "no member %s in %S" m members))))))

  (vorel-case "semantic tokens: `third' after two emoji is a field where it stands"
    (let* ((registered (lsp--registered-capability "textDocument/semanticTokens"))
           (options (if registered (lsp--registered-capability-options registered)
                      (lsp--capability :semanticTokensProvider)))
           (types (lsp:semantic-tokens-legend-token-types
                   (lsp:semantic-tokens-options-legend options)))
           (data (append (lsp-get (lsp-request "textDocument/semanticTokens/full"
                                                `(:textDocument ,(lsp--text-document-identifier)))
                                   :data)
                         nil))
           (target (save-excursion (goto-char (vorel-position-of "third = 7l"))
                                   (cons (1- (line-number-at-pos))
                                         (- (point) (line-beginning-position)))))
           (line 0) (column 0) found)
      (while data
        (let ((dl (pop data)) (dc (pop data)) (_len (pop data)) (type (pop data)) (_m (pop data)))
          (setq column (if (zerop dl) (+ column dc) dc)
                line (+ line dl))
          (when (equal (cons line column) target) (setq found (aref types type)))))
      (unless (member found '("property" "variable"))
        (error "token at %S: %S" target found))))

  (vorel-case "code actions: Organize Imports and Fix all leave `vorel check' clean"
    (goto-char (point-min))
    (lsp-execute-code-action-by-kind "source.organizeImports")
    (goto-char (point-min))
    (lsp-execute-code-action-by-kind "source.fixAll")
    (vorel-expect-equal (vorel-check-buffer) nil "findings after the actions")
    (unless (string-match-p "long other = 5L; /\\* 𝄞𝄞 \\*/ long third = 7L;"
                            (buffer-string))
      (error "the edits did not land where they belong:\n%s" (buffer-string)))
    (vorel-wait "no diagnostics left" (lambda () (null (lsp--get-buffer-diagnostics))))))

(vorel-case "shutdown: the server exits with status 0"
  (let* ((workspace (car (lsp-workspaces)))
         (process (lsp--workspace-proc workspace)))
    ;; `lsp-workspace-shutdown' kills the process right after `exit', so the
    ;; test sends both itself and lets the server end on its own.
    (setf (lsp--workspace-shutdown-action workspace) 'shutdown)
    (with-lsp-workspace workspace
      (lsp-request "shutdown" nil)
      (lsp-notify "exit" nil))
    (vorel-wait "server exit" (lambda () (not (process-live-p process))))
    (vorel-expect-equal (process-exit-status process) 0 "exit status")))

(vorel-say "emacs lsp-mode: %d failed" vorel-failed)
(kill-emacs (if (zerop vorel-failed) 0 1))
