// The game-script language: its editing rules and a tokenizer grammar for colouring.
// Kept free of editor imports so the grammar can be checked without loading the editor.

export const GDSCRIPT_ID = 'gdscript';

export const GDSCRIPT_KEYWORDS = (
  'and as assert await break breakpoint class class_name const continue elif else enum export extends false for func if in is ' +
  'master mastersync match not null or pass preload puppet puppetsync remote remotesync return self setget signal static super ' +
  'tool true var void while yield'
).split(' ');

export const GDSCRIPT_BUILTINS = (
  'abs acos asin atan atan2 ceil clamp cos deg_to_rad exp floor fmod fposmod lerp lerp_angle linear_to_db log max min pingpong ' +
  'pow print print_rich printerr printraw prints printt rad_to_deg randf randf_range randi randi_range randomize range remap round ' +
  'seed sign sin smoothstep snapped sqrt str tan typeof wrapf wrapi'
).split(' ');

export const GDSCRIPT_TYPES = (
  'AnimatedSprite2D AnimatedSprite3D AnimationPlayer AnimationTree Area2D Area3D Camera2D Camera3D CanvasLayer CharacterBody2D ' +
  'CharacterBody3D CollisionShape2D CollisionShape3D Color Control DirectionalLight3D GPUParticles3D Input InputEvent Label Line2D ' +
  'MeshInstance3D Node Node2D Node3D Object OmniLight3D PackedScene Path3D PathFollow3D Polygon2D RandomNumberGenerator RayCast3D ' +
  'Rect2 RemoteTransform3D RigidBody2D RigidBody3D Sky Skeleton3D Sprite2D Sprite3D StaticBody2D StaticBody3D Texture Tween ' +
  'Vector2 Vector3 Viewport WorldEnvironment'
).split(' ');

export const GDSCRIPT_OPERATORS =
  '= > < ! ~ ? : == <= >= != && || ++ -- + - * / & | ^ % << >> >>> += -= *= /= &= |= ^= %= <<= >>= >>>='.split(' ');

export const GDSCRIPT_CONFIGURATION = {
  comments: { lineComment: '#' },
  brackets: [
    ['{', '}'],
    ['[', ']'],
    ['(', ')'],
  ] as [string, string][],
  autoClosingPairs: [
    { open: '{', close: '}' },
    { open: '[', close: ']' },
    { open: '(', close: ')' },
    { open: '"', close: '"', notIn: ['string'] },
    { open: "'", close: "'", notIn: ['string', 'comment'] },
  ],
  surroundingPairs: [
    { open: '{', close: '}' },
    { open: '[', close: ']' },
    { open: '(', close: ')' },
    { open: '"', close: '"' },
    { open: "'", close: "'" },
  ],
  indentationRules: {
    increaseIndentPattern: /^\s*(class|func|if|elif|else|while|for|match|enum)\b.*:\s*$/,
    decreaseIndentPattern: /^\s*(return|break|continue|pass)\b/,
  },
};

export const GDSCRIPT_ESCAPES = /\\(?:[abfnrtv\\"'?]|x[0-9A-Fa-f]{1,4}|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8})/;

export const GDSCRIPT_TOKENS = {
  defaultToken: '',
  tokenPostfix: '.gd',
  keywords: GDSCRIPT_KEYWORDS,
  builtins: GDSCRIPT_BUILTINS,
  typeKeywords: GDSCRIPT_TYPES,
  operators: GDSCRIPT_OPERATORS,
  symbols: /[=><!~?:&|+\-*/^%]+/,
  escapes: GDSCRIPT_ESCAPES,
  tokenizer: {
    root: [
      [/@[a-zA-Z_]\w*/, 'annotation'],
      [/[a-zA-Z_]\w*/, { cases: { '@keywords': 'keyword', '@typeKeywords': 'type', '@builtins': 'predefined', '@default': 'identifier' } }],
      { include: '@whitespace' },
      [/[{}()[\]]/, '@brackets'],
      [/@symbols/, { cases: { '@operators': 'operator', '@default': '' } }],
      [/0[xX][0-9a-fA-F_]+/, 'number.hex'],
      [/\d*\.\d+([eE][-+]?\d+)?/, 'number.float'],
      [/\d+[eE][-+]?\d+/, 'number.float'],
      [/\d+/, 'number'],
      [/[;,.]/, 'delimiter'],
      [/"([^"\\]|\\.)*$/, 'string.invalid'],
      [/'([^'\\]|\\.)*$/, 'string.invalid'],
      [/"/, 'string', '@string_double'],
      [/'/, 'string', '@string_single'],
    ],
    whitespace: [
      [/[ \t\r\n]+/, ''],
      [/#.*$/, 'comment'],
    ],
    string_double: [
      [/[^\\"]+/, 'string'],
      [/@escapes/, 'string.escape'],
      [/\\./, 'string.escape.invalid'],
      [/"/, 'string', '@pop'],
    ],
    string_single: [
      [/[^\\']+/, 'string'],
      [/@escapes/, 'string.escape'],
      [/\\./, 'string.escape.invalid'],
      [/'/, 'string', '@pop'],
    ],
  },
};
