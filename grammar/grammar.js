/**
 * @file The Java grammar compiled into vorel: tree-sitter-java 0.23.5 (npm,
 * MIT) with the syntax that grammar lacks up to Java 25.
 * @license MIT
 *
 * Every rule not named here is tree-sitter-java's own, so every construct that
 * grammar parsed keeps its node types, fields and shape; the queries depend on
 * them. The overrides only widen what is accepted:
 *
 * - several patterns in one case label (Java 22): `case A _, B _ ->`;
 * - module import declarations (Java 25): `import module java.base;`;
 * - statements before `this(...)`/`super(...)` in a constructor body (Java 25);
 * - record patterns that name their record with a qualified name (Java 21);
 * - annotations before the `...` of a variable-arity parameter (Java 8);
 * - underscores after the leading 0 of an octal literal, and runs of
 *   underscores between digits of every integer and floating literal (Java 7);
 * - the identifier characters of Java 25, including identifier-ignorable ones
 *   such as U+200B (grammar/unicode/identifier-ranges.js).
 *
 * Unicode escapes outside literals (`\u0069nt`) are translated by the Java
 * compiler before it lexes; this grammar sees them as text and does not.
 *
 * Regenerate grammar/src with scripts/generate-grammar.sh.
 */

/// <reference types="tree-sitter-cli/dsl" />
// @ts-check

const java = require('../node_modules/tree-sitter-java/grammar');
const identifierRanges = require('./unicode/identifier-ranges');

// Java allows any number of underscores between two digits.
const UNDERSCORES = /_+/;
const DIGITS = token(choice('0', seq(/[1-9]/, optional(seq(optional(UNDERSCORES), sep1(/[0-9]+/, UNDERSCORES))))));
const DECIMAL_DIGITS = token(sep1(/[0-9]+/, UNDERSCORES));
const HEX_DIGITS = token(sep1(/[A-Fa-f0-9]+/, UNDERSCORES));

module.exports = grammar(java, {
  // The parser's exported function is tree_sitter_<name>.
  name: 'java_norvik',

  // The published parser, made by a newer generator, reads /\s/ as
  // [ \t\n\r\v\f]; the generator we build reads it as [ \t\n\r]. Spelled out,
  // form feeds (Java white space) and vertical tabs stay white space.
  extras: $ => [
    $.line_comment,
    $.block_comment,
    /[ \t\n\r\u000B\u000C]/,
  ],

  rules: {
    // Java 22: `case Circle _, Square _ ->` (JLS 14.11.1, CaseLabel).
    switch_label: $ => choice(
      seq('case',
        choice(
          commaSep1($.pattern),
          commaSep1($.expression),
        ),
        optional($.guard),
      ),
      'default',
    ),

    // Java 21: record patterns may name their record with a qualified name,
    // `case Shape.Circle(var r) ->` (JLS 14.30.1).
    record_pattern: $ => seq(
      choice($.identifier, $._reserved_identifier, $.scoped_type_identifier, $.generic_type),
      $.record_pattern_body,
    ),

    // Java 25: `import module java.base;` (JLS 7.5.5, single-module-import
    // declaration). Like `static`, the keyword is an anonymous child of
    // import_declaration, so every import rule sees a module import as an
    // import. `import module.Foo;` still imports a package named `module`:
    // the token after `module` decides.
    import_declaration: $ => seq(
      'import',
      optional(choice('static', 'module')),
      $._name,
      optional(seq('.', $.asterisk)),
      ';',
    ),

    // Java 25: statements may come before the explicit constructor
    // invocation (JLS 8.8.7, the constructor prologue). The body keeps its
    // flat shape: statements, the invocation, statements.
    constructor_body: $ => seq(
      '{',
      repeat($.statement),
      optional(seq(
        $.explicit_constructor_invocation,
        repeat($.statement),
      )),
      '}',
    ),

    // Java 8: annotations on the variable-arity level, `String @A ... xs`
    // (JLS 8.4.1). After a plain type they become children of
    // spread_parameter, as the ones after the `...` already were. After
    // brackets, `String @A [] @B ... xs`, they end the dimensions: those take
    // an annotation after `]` as the start of one more `[]` (one token of
    // lookahead cannot see the `...`).
    spread_parameter: $ => seq(
      optional($.modifiers),
      choice($._unannotated_type, alias($._var_arity_array_type, $.array_type)),
      repeat($._annotation),
      '...',
      repeat($._annotation),
      $.variable_declarator,
    ),

    _var_arity_array_type: $ => seq(
      field('element', $._unannotated_type),
      field('dimensions', alias($._var_arity_dimensions, $.dimensions)),
    ),

    // The brackets as in dimensions (the generator shares their repeat), then
    // the annotations of the var-arity level.
    _var_arity_dimensions: $ => prec.right(seq(
      repeat1(seq(repeat($._annotation), '[', ']')),
      repeat1($._annotation),
    )),

    // Java 7: `0_17`, and runs of underscores between digits (JLS 3.10.1).
    decimal_integer_literal: _ => token(seq(
      DIGITS,
      optional(choice('l', 'L')),
    )),

    hex_integer_literal: _ => token(seq(
      choice('0x', '0X'),
      HEX_DIGITS,
      optional(choice('l', 'L')),
    )),

    octal_integer_literal: _ => token(seq(
      choice('0o', '0O', seq('0', optional(UNDERSCORES))),
      sep1(/[0-7]+/, UNDERSCORES),
      optional(choice('l', 'L')),
    )),

    binary_integer_literal: _ => token(seq(
      choice('0b', '0B'),
      sep1(/[01]+/, UNDERSCORES),
      optional(choice('l', 'L')),
    )),

    decimal_floating_point_literal: _ => token(choice(
      seq(DECIMAL_DIGITS, '.', optional(DECIMAL_DIGITS), optional(seq((/[eE]/), optional(choice('-', '+')), DECIMAL_DIGITS)), optional(/[fFdD]/)),
      seq('.', DECIMAL_DIGITS, optional(seq((/[eE]/), optional(choice('-', '+')), DECIMAL_DIGITS)), optional(/[fFdD]/)),
      seq(DIGITS, /[eE]/, optional(choice('-', '+')), DECIMAL_DIGITS, optional(/[fFdD]/)),
      seq(DIGITS, optional(seq((/[eE]/), optional(choice('-', '+')), DECIMAL_DIGITS)), (/[fFdD]/)),
    )),

    hex_floating_point_literal: _ => token(seq(
      choice('0x', '0X'),
      choice(
        seq(HEX_DIGITS, optional('.')),
        seq(optional(HEX_DIGITS), '.', HEX_DIGITS),
      ),
      optional(seq(
        /[pP]/,
        optional(choice('-', '+')),
        DIGITS,
        optional(/[fFdD]/),
      )),
    )),

    // Java identifier characters (JLS 3.8) as Java 25's Character class
    // defines them, spelled out so that the generator's own Unicode tables
    // do not matter.
    identifier: _ => new RegExp(`[${identifierRanges.start}][${identifierRanges.part}]*`, "u"),
  },
});

/**
 * One or more of `rule` separated by `separator`.
 * @param {RuleOrLiteral} rule
 * @param {RuleOrLiteral} separator
 * @returns {SeqRule}
 */
function sep1(rule, separator) {
  return seq(rule, repeat(seq(separator, rule)));
}

/**
 * One or more of `rule` separated by commas.
 * @param {RuleOrLiteral} rule
 * @returns {SeqRule}
 */
function commaSep1(rule) {
  return seq(rule, repeat(seq(',', rule)));
}
