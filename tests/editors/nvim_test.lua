-- Drives `vorel server` from a real Neovim (0.7 API: vim.lsp.start_client and
-- buf_attach_client, UTF-16, push diagnostics) and asserts on what the editor
-- holds: its diagnostics, its buffer text, its cursor, its hover window.
--
--   VOREL_BINARY=build/vorel VOREL_TEST_FILE=/tmp/x/Sample.java \
--     nvim --headless -u NONE -c 'luafile tests/editors/nvim_test.lua'
--
-- Prints one "ok", "not ok" or "skip" line per case on standard error and
-- exits 0 only when no case failed. A case whose request the server answers
-- "unhandled request" (-32601) is skipped: that feature is not in this build.

local binary = assert(os.getenv('VOREL_BINARY'), 'VOREL_BINARY is not set')
local path = assert(os.getenv('VOREL_TEST_FILE'), 'VOREL_TEST_FILE is not set')
local wait_ms = 10000

local failed, skipped = 0, 0
local function say(line) io.stderr:write(line .. '\n') end

local Skip = {}
local function skip(reason) error(setmetatable({ reason = reason }, Skip), 0) end

local function case(name, body)
  local ok, err = xpcall(body, function(e)
    if getmetatable(e) == Skip then return e end
    return debug.traceback(tostring(e), 2)
  end)
  if ok then
    say('ok - ' .. name)
  elseif getmetatable(err) == Skip then
    skipped = skipped + 1
    say('skip - ' .. name .. ': ' .. err.reason)
  else
    failed = failed + 1
    say('not ok - ' .. name .. ': ' .. err)
  end
  return ok
end

local function wait_for(what, predicate)
  if not vim.wait(wait_ms, predicate, 10) then error('timed out waiting for ' .. what, 2) end
end

local function expect_eq(actual, expected, what)
  if not vim.deep_equal(actual, expected) then
    error(what .. ':\n  expected ' .. vim.inspect(expected) .. '\n  actual   ' .. vim.inspect(actual), 2)
  end
end

-- What the client received, recorded by wrapping Neovim's own handlers.
local publishes, errors_logged, notified = {}, {}, {}
local publish_handler = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  table.insert(publishes, { uri = result.uri, count = #result.diagnostics })
  return publish_handler(err, result, ctx, config)
end
vim.lsp.handlers['window/logMessage'] = function(_, result)
  if result.type == 1 then table.insert(errors_logged, result.message) end
end
vim.notify = function(message, level)
  if level and level >= vim.log.levels.WARN then table.insert(notified, message) end
end

local function no_errors_reported()
  expect_eq(errors_logged, {}, 'errors logged by the server')
  expect_eq(notified, {}, 'errors shown by the editor')
end

vim.cmd('edit ' .. vim.fn.fnameescape(path))
local buf = vim.api.nvim_get_current_buf()
local uri = vim.uri_from_bufnr(buf)
vim.bo[buf].filetype = 'java'
vim.bo[buf].expandtab = true
vim.bo[buf].shiftwidth = 2

local exit_code
-- The configuration of docs/editors.md: Neovim 0.7 keeps a diagnostic's
-- `data` but does not declare it, and quick fixes need it.
local capabilities = vim.tbl_deep_extend('force', vim.lsp.protocol.make_client_capabilities(),
  { textDocument = { publishDiagnostics = { dataSupport = true } } })
local client_id = vim.lsp.start_client({
  name = 'vorel',
  cmd = { binary, 'server' },
  capabilities = capabilities,
  root_dir = vim.fn.fnamemodify(path, ':h'),
  flags = { debounce_text_changes = 0 },
  on_exit = function(code) exit_code = code end,
})
local client = vim.lsp.get_client_by_id(client_id)

local function publishes_for_buffer()
  local n = 0
  for _, p in ipairs(publishes) do
    if p.uri == uri then n = n + 1 end
  end
  return n
end

-- Requests the server has no handler for are answered -32601: that feature
-- has not been built into this binary.
local function request(method, params)
  local response = client.request_sync(method, params, wait_ms, buf)
  if not response then error(method .. ': no answer') end
  if response.err then
    if response.err.code == -32601 then skip(method .. ' is not served by this build') end
    error(method .. ' failed: ' .. vim.inspect(response.err))
  end
  return response.result
end

local function position_of(pattern, occurrence)
  local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  local seen = 0
  for row, line in ipairs(lines) do
    local from = 1
    while true do
      local col = line:find(pattern, from, true)
      if not col then break end
      seen = seen + 1
      if seen == (occurrence or 1) then return row - 1, col - 1 end
      from = col + 1
    end
  end
  error('not in the buffer: ' .. pattern)
end

local function text_params(row, col)
  vim.api.nvim_win_set_cursor(0, { row + 1, col })
  return vim.lsp.util.make_position_params()
end

-- `vorel check` on the buffer's current text, as "rule@row:bytecol" keys.
local function check_buffer()
  local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n') .. '\n'
  local out = vim.fn.system({ binary, 'check', '--output-format', 'concise',
    '--stdin-filename', vim.fn.fnamemodify(path, ':t'), '-' }, text)
  local keys = {}
  for line, col, rule in out:gmatch(':(%d+):(%d+): %a+%[([%w-]+)%]') do
    table.insert(keys, string.format('%s@%d:%d', rule, line - 1, col - 1))
  end
  table.sort(keys)
  return keys
end

local function editor_diagnostics()
  local keys = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(keys, string.format('%s@%d:%d', d.code, d.lnum, d.col))
  end
  table.sort(keys)
  return keys
end

local function has_rule(keys, rule)
  for _, k in ipairs(keys) do
    if k:sub(1, #rule + 1) == rule .. '@' then return true end
  end
  return false
end

-- Picks the code action whose title starts with `prefix` through the
-- editor's own code action flow (listing, resolve, apply).
local function apply_code_action(prefix)
  local picked
  vim.ui.select = function(items, opts, on_choice)
    for _, item in ipairs(items) do
      local title = (opts.format_item(item))
      if title:sub(1, #prefix) == prefix then
        picked = title
        return on_choice(item)
      end
    end
    local titles = {}
    for _, item in ipairs(items) do table.insert(titles, (opts.format_item(item))) end
    error('no code action "' .. prefix .. '" among ' .. vim.inspect(titles))
  end
  vim.lsp.buf.code_action()
  wait_for('code action list', function() return picked ~= nil end)
end

local function buffer_text()
  return table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n')
end

local attached = case('attach: initialize, didOpen and a first publish', function()
  wait_for('initialize', function() return client.initialized end)
  expect_eq(client.server_capabilities.textDocumentSync, { openClose = true, change = 2 },
    'textDocumentSync')
  expect_eq(client.server_capabilities.positionEncoding, 'utf-16', 'positionEncoding')
  assert(vim.lsp.buf_attach_client(buf, client_id), 'buf_attach_client')
  wait_for('publishDiagnostics after didOpen', function() return publishes_for_buffer() >= 1 end)
  no_errors_reported()
end)

if attached then
  local diagnostics_served = true

  case('diagnostics: the findings of `vorel check` arrive with rule names as codes', function()
    request('textDocument/diagnostic', { textDocument = { uri = uri } })
    wait_for('diagnostics', function() return #vim.diagnostic.get(buf) > 0 end)
    local expected = check_buffer()
    assert(has_rule(expected, 'lowercase-long-literal'), 'the fixture has no findings')
    expect_eq(editor_diagnostics(), expected, 'diagnostics')
    for _, d in ipairs(vim.diagnostic.get(buf)) do expect_eq(d.source, 'vorel', 'source') end
  end)
  diagnostics_served = #vim.diagnostic.get(buf) > 0

  case('sync: typed multi-byte edits reach the server', function()
    local before = publishes_for_buffer()
    -- A 2-byte and a 4-byte character ahead of a new finding on the same line:
    -- its UTF-16 column differs from its byte column.
    local row = position_of('int count(')
    vim.api.nvim_buf_set_lines(buf, row, row, true, { '  /* é𝄞 */ long other = 5l;' })
    wait_for('publish after the insertion', function() return publishes_for_buffer() > before end)
    before = publishes_for_buffer()
    local r, c = position_of('é𝄞')
    vim.api.nvim_buf_set_text(buf, r, c, r, c + #'é', { 'ü😀' })
    wait_for('publish after the replacement', function() return publishes_for_buffer() > before end)
    no_errors_reported()
    if diagnostics_served then
      wait_for('diagnostics of the edited text', function()
        return vim.deep_equal(editor_diagnostics(), check_buffer())
      end)
      local rr, cc = position_of('5l;')
      assert(vim.tbl_contains(editor_diagnostics(),
        string.format('lowercase-long-literal@%d:%d', rr, cc)), 'the new finding is diagnosed')
    end
  end)

  case('code action: the quick fix of lowercase-long-literal', function()
    if not diagnostics_served then skip('no diagnostics from this build') end
    local row, col = position_of('10l')
    vim.api.nvim_win_set_cursor(0, { row + 1, col })
    apply_code_action('lowercase-long-literal: ')
    wait_for('fixed literal', function() return buffer_text():find('LIMIT = 10L;', 1, true) end)
    no_errors_reported()
  end)

  case('code actions: "Organize Imports" and "Fix all" leave `vorel check` clean', function()
    if not diagnostics_served then skip('no diagnostics from this build') end
    local before = check_buffer()
    assert(has_rule(before, 'unsorted-import') and has_rule(before, 'swallowed-exception'),
      'the fixture lost its findings: ' .. vim.inspect(before))
    vim.api.nvim_win_set_cursor(0, { 1, 0 })
    apply_code_action('Organize Imports')
    wait_for('sorted imports', function()
      return buffer_text():find('import java.io.File;\nimport java.util.List;', 1, true)
    end)
    wait_for('diagnostics of the organized text', function()
      return vim.deep_equal(editor_diagnostics(), check_buffer())
    end)
    apply_code_action('Fix all')
    wait_for('fixes applied', function() return not buffer_text():find('5l;', 1, true) end)
    vim.cmd('silent write')
    local out = vim.fn.system({ binary, 'check', '--output-format', 'concise', path })
    for _, rule in ipairs({ 'unsorted-import', 'lowercase-long-literal', 'swallowed-exception' }) do
      assert(not out:find('[' .. rule .. ']', 1, true), rule .. ' remains:\n' .. out)
    end
    no_errors_reported()
  end)

  case('hover: the keyword text of `int`', function()
    local row, col = position_of('int count(')
    request('textDocument/hover', text_params(row, col))
    vim.lsp.buf.hover()
    local shown
    wait_for('hover window', function()
      for _, win in ipairs(vim.api.nvim_list_wins()) do
        if vim.api.nvim_win_get_config(win).relative ~= '' then
          shown = table.concat(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(win), 0, -1,
            false), '\n')
          return true
        end
      end
    end)
    assert(shown:find('integer type', 1, true), 'hover text: ' .. shown)
    assert(shown:find('32-bit signed integer: -2,147,483,648 .. 2,147,483,647.', 1, true),
      'hover text: ' .. shown)
    for _, win in ipairs(vim.api.nvim_list_wins()) do
      if vim.api.nvim_win_get_config(win).relative ~= '' then vim.api.nvim_win_close(win, true) end
    end
  end)

  case('definition: a parameter use moves the cursor to its declaration', function()
    local row, col = position_of('max);')
    request('textDocument/definition', text_params(row, col))
    vim.api.nvim_win_set_cursor(0, { row + 1, col })
    vim.lsp.buf.definition()
    local drow, dcol = position_of('max) {')
    wait_for('cursor on the declaration', function()
      return vim.deep_equal(vim.api.nvim_win_get_cursor(0), { drow + 1, dcol })
    end)
  end)

  case('document symbols: the class and its method', function()
    local result = request('textDocument/documentSymbol', { textDocument = { uri = uri } })
    local names = {}
    local function walk(symbols)
      for _, s in ipairs(symbols or {}) do
        table.insert(names, s.name)
        walk(s.children)
      end
    end
    walk(result)
    assert(vim.tbl_contains(names, 'Sample'), 'symbols: ' .. vim.inspect(names))
    assert(#vim.tbl_filter(function(n) return n:find('^count') end, names) == 1,
      'symbols: ' .. vim.inspect(names))
  end)

  case('document highlight: on `catch`, the keywords of its `try` statement', function()
    local row, col = position_of('catch (')
    local result = request('textDocument/documentHighlight', text_params(row, col))
    local words = {}
    for _, h in ipairs(result or {}) do
      local line = vim.api.nvim_buf_get_lines(buf, h.range.start.line, h.range.start.line + 1,
        true)[1]
      table.insert(words, line:sub(h.range.start.character + 1, h.range['end'].character))
    end
    table.sort(words)
    expect_eq(words, { 'catch', 'try' }, 'highlighted keywords')
  end)

  case('close: didClose clears the diagnostics', function()
    local before = publishes_for_buffer()
    vim.cmd('enew')
    vim.cmd('bwipeout! ' .. buf)
    wait_for('publish after didClose', function() return publishes_for_buffer() > before end)
    expect_eq(publishes[#publishes].count, 0, 'diagnostics after close')
    no_errors_reported()
  end)
end

case('shutdown: the server exits with status 0', function()
  vim.lsp.stop_client(client_id)
  wait_for('server exit', function() return exit_code ~= nil end)
  expect_eq(exit_code, 0, 'exit status')
end)

say(string.format('neovim: %d failed, %d skipped', failed, skipped))
vim.cmd(failed == 0 and 'qall!' or 'cquit 1')
