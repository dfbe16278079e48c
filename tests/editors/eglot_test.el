;;; eglot_test.el --- Drives `vorel server' from Emacs with Eglot -*- lexical-binding: t -*-

;; Runs in batch mode against the freshly built binary and asserts on what
;; Emacs holds: Flymake's diagnostics, the text Eldoc would show, the point
;; after `xref-find-definitions'.
;;
;;   VOREL_BINARY=build/vorel VOREL_TEST_FILE=/tmp/x/Sample.java \
;;     emacs --batch -l tests/editors/eglot_test.el
;;
;; Prints one "ok", "not ok" or "skip" line per case and exits 0 only when no
;; case failed.  A case whose request the server answers "unhandled request"
;; (-32601) is skipped: that feature is not in this build.
;;
;; Batch Emacs is never idle, so idle timers never fire: the test sends
;; Eglot's pending didChange and starts Flymake itself where an interactive
;; session would do it from those timers.

(require 'cl-lib)
(require 'subr-x)
(require 'eglot)
(require 'flymake)
(require 'xref)
(require 'eldoc)

(load (expand-file-name "common.el" (file-name-directory load-file-name)) nil t)

(defvar vorel-errors-logged nil)
(defvar vorel-publishes 0)

(defun vorel-request (method params)
  "Sends METHOD; a -32601 answer skips the case."
  (condition-case err
      (jsonrpc-request (eglot-current-server) method params :timeout 10)
    (jsonrpc-error
     (if (equal (alist-get 'jsonrpc-error-code (cddr err)) -32601)
         (signal 'vorel-skip (list (format "%s is not served by this build" method)))
       (signal (car err) (cdr err))))))

(defun vorel-send-changes ()
  "What Eglot's idle timer would do: send the pending didChange."
  (eglot--signal-textDocument/didChange))

(defun vorel-flymake-keys ()
  (sort (mapcar (lambda (d)
                  (vorel-key (plist-get (alist-get 'eglot-lsp-diag (flymake-diagnostic-data d))
                                        :code)
                             (flymake-diagnostic-beg d)))
                (flymake-diagnostics))
        #'string<))

(defun vorel-flymake-agrees ()
  "Whether Flymake shows exactly the findings of `vorel check'."
  (flymake-start)
  (let ((shown (vorel-flymake-keys)))
    (and shown (equal shown (vorel-check-buffer)))))

(defun vorel-no-errors-reported ()
  (vorel-expect-equal vorel-errors-logged nil "errors logged by the server"))

;; Eglot sends `workspace/didChangeConfiguration' after the handshake; the
;; server deliberately does not handle it and says so.
(defconst vorel-expected-errors
  '("vorel[workspace/didChangeConfiguration]: unexpected notification"))

(cl-defmethod eglot-handle-notification :before
  (_server (_method (eql window/logMessage)) &key type message &allow-other-keys)
  (when (and (eql type 1) (not (member message vorel-expected-errors)))
    (push message vorel-errors-logged)))

(cl-defmethod eglot-handle-notification :before
  (_server (_method (eql textDocument/publishDiagnostics)) &rest _)
  (cl-incf vorel-publishes))

;; The configuration of docs/editors.md, with the binary's full path.
(add-to-list 'eglot-server-programs
             `(((java-mode :language-id "java") (java-ts-mode :language-id "java"))
               . (,vorel-binary "server")))
(setq eglot-sync-connect 10)
(setq eglot-autoshutdown nil)

(find-file vorel-file)
(java-mode)
(setq indent-tabs-mode nil)

(defvar vorel-attached
  (vorel-case "connect: initialize, didOpen and a first publish"
    (apply #'eglot (eglot--guess-contact))
    (vorel-wait "managed buffer" (lambda () (bound-and-true-p eglot--managed-mode)))
    (vorel-expect-equal (plist-get (eglot--capabilities (eglot-current-server)) :positionEncoding)
                        "utf-16" "positionEncoding")
    (vorel-wait "publishDiagnostics after didOpen" (lambda () (> vorel-publishes 0)))
    (vorel-no-errors-reported)))

(when vorel-attached
  (defvar vorel-diagnostics-served
    (vorel-case "flymake: the findings of `vorel check' with rule names as codes"
      (vorel-request :textDocument/diagnostic
                     `(:textDocument (:uri ,(eglot--path-to-uri vorel-file))))
      (let ((expected (vorel-check-buffer)))
        (unless (cl-some (lambda (k) (string-prefix-p "lowercase-long-literal@" k)) expected)
          (error "the fixture has no findings: %S" expected))
        (vorel-wait "flymake diagnostics" #'vorel-flymake-agrees)
        (vorel-expect-equal (vorel-flymake-keys) expected "diagnostics"))))

  (vorel-case "sync: a typed multi-byte edit reaches the server"
    (let ((before vorel-publishes))
      (goto-char (vorel-position-of "  int count("))
      (insert "  /* é𝄞 */ long other = 5l;\n")
      (vorel-send-changes)
      (vorel-wait "publish after the edit" (lambda () (> vorel-publishes before)))
      (vorel-no-errors-reported)
      (when vorel-diagnostics-served
        (vorel-wait "flymake diagnostics of the edited text" #'vorel-flymake-agrees)
        (unless (member (vorel-key "lowercase-long-literal" (vorel-position-of "5l;"))
                        (vorel-flymake-keys))
          (error "the new finding is not shown: %S" (vorel-flymake-keys))))))

  (vorel-case "code actions: none for Eglot, which cannot resolve an action's edit"
    (let ((actions (vorel-request
                    :textDocument/codeAction
                    `(:textDocument (:uri ,(eglot--path-to-uri vorel-file))
                      :range (:start (:line 0 :character 0) :end (:line 0 :character 0))
                      :context (:diagnostics [])))))
      (vorel-expect-equal actions [] "code actions")))

  (vorel-case "eldoc: the hover text of the `int' keyword"
    (goto-char (vorel-position-of "int count("))
    (vorel-request :textDocument/hover (eglot--TextDocumentPositionParams))
    (let* ((shown nil)
           (eldoc-display-functions
            (list (lambda (docs _interactive)
                    (setq shown (mapconcat (lambda (d) (format "%s" (car d))) docs "\n"))))))
      (eldoc-print-current-symbol-info t)
      (vorel-wait "eldoc text" (lambda () (and shown (string-match-p "integer type" shown))))
      (unless (string-match-p (regexp-quote "32-bit signed integer: -2,147,483,648") shown)
        (error "eldoc text: %s" shown))))

  (vorel-case "xref: a local's definition"
    (goto-char (vorel-position-of "total, max"))
    (vorel-request :textDocument/definition (eglot--TextDocumentPositionParams))
    (let ((declaration (vorel-position-of "total = 0")))
      (xref-find-definitions (xref-backend-identifier-at-point (xref-find-backend)))
      (vorel-wait "point on the declaration" (lambda () (= (point) declaration)))))

  (vorel-case "close: didClose clears the diagnostics"
    (let ((before vorel-publishes))
      (set-buffer-modified-p nil)
      (kill-buffer (current-buffer))
      (vorel-wait "publish after didClose" (lambda () (> vorel-publishes before)))
      (vorel-no-errors-reported))))

(vorel-case "shutdown: the server exits with status 0"
  (let* ((server (car (hash-table-values eglot--servers-by-project)))
         (server (if (listp server) (car server) server))
         (process (jsonrpc--process server)))
    ;; `eglot-shutdown' kills the process right after sending `exit', so the
    ;; test sends both itself and lets the server end on its own.
    (setf (eglot--shutdown-requested server) t)
    (jsonrpc-request server :shutdown nil :timeout 10)
    (jsonrpc-notify server :exit nil)
    (vorel-wait "server exit" (lambda () (not (process-live-p process))))
    (vorel-expect-equal (process-exit-status process) 0 "exit status")))

(vorel-say "emacs: %d failed, %d skipped" vorel-failed vorel-skipped)
(kill-emacs (if (zerop vorel-failed) 0 1))
