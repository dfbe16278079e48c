;;; common.el --- What the Emacs editor tests share -*- lexical-binding: t -*-

;; Loaded by eglot_test.el and lsp_mode_test.el: the environment they read,
;; the case macro and its report lines, waiting, and the findings of
;; `vorel check' on a buffer's text as position keys.

(require 'cl-lib)
(require 'subr-x)

(defvar vorel-binary (or (getenv "VOREL_BINARY") (error "VOREL_BINARY is not set")))
(defvar vorel-file (or (getenv "VOREL_TEST_FILE") (error "VOREL_TEST_FILE is not set")))
(defvar vorel-failed 0)
(defvar vorel-skipped 0)

(define-error 'vorel-skip "skipped")

(defun vorel-say (fmt &rest args)
  (princ (concat (apply #'format fmt args) "\n") #'external-debugging-output))

(defmacro vorel-case (name &rest body)
  (declare (indent 1))
  `(condition-case err
       (progn ,@body (vorel-say "ok - %s" ,name) t)
     (vorel-skip (cl-incf vorel-skipped) (vorel-say "skip - %s: %s" ,name (cadr err)) nil)
     (error (cl-incf vorel-failed) (vorel-say "not ok - %s: %S" ,name err) nil)))

(defun vorel-wait (what predicate &optional seconds)
  (let ((deadline (+ (float-time) (or seconds 10))) value)
    (while (and (not (setq value (funcall predicate))) (< (float-time) deadline))
      (accept-process-output nil 0.02))
    (or value (error "timed out waiting for %s" what))))

(defun vorel-expect-equal (actual expected what)
  (unless (equal actual expected)
    (error "%s:\n  expected %S\n  actual   %S" what expected actual)))

(defun vorel-position-of (text)
  (save-excursion
    (goto-char (point-min))
    (unless (search-forward text nil t) (error "not in the buffer: %s" text))
    (match-beginning 0)))

(defun vorel-key (rule pos)
  "RULE@ROW:BYTECOLUMN of buffer position POS, as `vorel check' counts."
  (save-excursion
    (goto-char pos)
    (format "%s@%d:%d" rule (1- (line-number-at-pos))
            (string-bytes (buffer-substring-no-properties (line-beginning-position) pos)))))

(defun vorel-check-buffer ()
  "The findings of `vorel check' on the buffer's text, as sorted keys."
  (let ((text (buffer-substring-no-properties (point-min) (point-max)))
        keys)
    (with-temp-buffer
      (insert text)
      (let ((coding-system-for-write 'utf-8-unix) (coding-system-for-read 'utf-8-unix))
        (call-process-region (point-min) (point-max) vorel-binary t t nil
                             "check" "--output-format" "concise" "--stdin-filename"
                             (file-name-nondirectory vorel-file) "-"))
      (goto-char (point-min))
      (while (re-search-forward ":\\([0-9]+\\):\\([0-9]+\\): [a-z]+\\[\\([a-z-]+\\)\\]" nil t)
        (push (format "%s@%d:%d" (match-string 3)
                      (1- (string-to-number (match-string 1)))
                      (1- (string-to-number (match-string 2))))
              keys)))
    (sort keys #'string<)))
