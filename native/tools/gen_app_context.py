#!/usr/bin/env python3
"""Turns native/config/ into the application context the program carries.

Reads the configuration, the capability files and the permission manifests, fills in
the build settings (@NAME@ placeholders), checks everything that can be checked at
build time and writes one canonical JSON document (embedded into the program) and the
default window icon (32 x 32 RGBA, drawn here). Output is only rewritten when it
changes, so an unchanged configuration rebuilds nothing.
"""
import argparse
import base64
import json
import os
import re
import sys

CSP_ORDER = ['default-src', 'script-src', 'style-src', 'img-src', 'connect-src',
             'font-src', 'media-src', 'frame-src', 'worker-src']
SEMVER = re.compile(r'^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)'
                    r'(?:-[0-9A-Za-z.-]+)?(?:\+[0-9A-Za-z.-]+)?$')


class ConfigError(Exception):
    pass


def need(cond, message):
    if not cond:
        raise ConfigError(message)


def fill_settings(value, settings, where='config'):
    if isinstance(value, dict):
        return {k: fill_settings(v, settings, f'{where}.{k}') for k, v in value.items()}
    if isinstance(value, list):
        return [fill_settings(v, settings, f'{where}[{i}]') for i, v in enumerate(value)]
    if isinstance(value, str):
        def repl(m):
            name = m.group(1)
            need(settings.get(name), f'{where}: build setting {name} is not set')
            return settings[name]
        return re.sub(r'@([A-Z0-9_]+)@', repl, value)
    return value


def policy_text(csp, scheme):
    need(list(csp) == CSP_ORDER, f'security.csp must hold exactly {CSP_ORDER} in that order')
    for name, sources in csp.items():
        parts = sources.split(' ')
        need(all(parts), f'csp {name}: sources are separated by single blanks')
        need("'unsafe-inline'" not in parts or name in ('script-src', 'style-src'),
             f'csp {name}: unexpected unsafe-inline')
        for p in parts:
            need(p.startswith("'") or p.endswith(':') or re.match(r'^(https?|wss?)://(localhost|127\.0\.0\.1):\*$', p),
                 f'csp {name}: remote sources are allowed by scheme or loopback only, not {p}')
        app = scheme + ':'
        if app in parts:
            expected_last = parts[-1] == app or (name == 'connect-src' and parts[-5] == app)
            need(expected_last, f'csp {name}: the app scheme stands last (before the loopback entries)')
    return '; '.join(f'{k} {v}' for k, v in csp.items())


def check_pubkey(text):
    need(len(text) == 152, f'updater pubkey: expected 152 base64 characters, got {len(text)}')
    try:
        raw = base64.b64decode(text, validate=True).decode('utf-8')
    except Exception as e:  # noqa: BLE001 - any decoding failure is a configuration fault
        raise ConfigError(f'updater pubkey: not base64 of a text ({e})')
    lines = raw.split('\n')
    need(len(lines) == 3 and lines[2] == '' and lines[0] and lines[1],
         'updater pubkey: a comment line and a key line, each ended by a line feed')
    key = base64.b64decode(lines[1], validate=True)
    need(len(key) == 42 and key[:2] == b'Ed', 'updater pubkey: key line is an Ed25519 public key record')


def check_config(cfg):
    need(cfg.get('productName') == 'Korvel', 'productName')
    for field in ('version', 'nativeVersion'):
        need(SEMVER.match(cfg.get(field, '')), f'{field} must be a semantic version')
    need(re.match(r'^[a-z][a-z0-9-]*(\.[a-z][a-z0-9-]*)+$', cfg.get('identifier', '')), 'identifier: reverse-domain name')
    need(re.match(r'^[a-z][a-z0-9+.-]*$', cfg.get('appScheme', '')) and cfg['appScheme'] != 'korvel',
         'appScheme: a URI scheme of our own, not the deep-link scheme')
    windows = cfg['app']['windows']
    need(len(windows) == 1 and windows[0]['label'] == 'main', 'exactly one window entry, labelled "main"')
    w = windows[0]
    need(w['create'] is False, 'the main window is created by the shell, not at start')
    need(w['minWidth'] <= w['width'] and w['minHeight'] <= w['height'], 'window minimum exceeds its size')
    need(len(w['backgroundColor']) == 4 and all(0 <= c <= 255 for c in w['backgroundColor']), 'backgroundColor: RGBA bytes')
    plugins = cfg['plugins']
    need(sorted(plugins) == ['deep-link', 'updater'], 'add-on settings: exactly deep-link and updater')
    need(plugins['deep-link'] == {'desktop': {'schemes': ['korvel']}}, 'deep-link: the one scheme "korvel"')
    endpoints = plugins['updater']['endpoints']
    need(len(endpoints) == 2, 'updater: two endpoints')
    for e in endpoints:
        need(re.match(r'^https://[a-z0-9.-]+(:\d+)?/api/desktop/updates/\{\{target\}\}/\{\{arch\}\}/\{\{current_version\}\}$', e),
             f'updater endpoint {e!r}: https URL of the update path')
    check_pubkey(plugins['updater']['pubkey'])


def load_json(path):
    with open(path, encoding='utf-8') as f:
        return json.load(f)


def resolve_grants(config_dir):
    manifests = {}
    perm_dir = os.path.join(config_dir, 'permissions')
    for name in sorted(os.listdir(perm_dir)):
        if name.endswith('.json'):
            m = load_json(os.path.join(perm_dir, name))
            need(set(m['default']) <= set(m['commands']), f'{name}: default set names unknown commands')
            manifests[m['prefix']] = m
    core_defaults = [p for p in manifests if p.startswith('core:')]

    def expand(permission):
        if permission == 'core:default':
            return [c for p in core_defaults for c in expand(p + ':default')]
        prefix, _, rule = permission.rpartition(':')
        m = manifests.get(prefix)
        need(m is not None, f'unknown permission {permission}')
        if rule == 'default':
            return [(m['group'], c) for c in m['default']]
        need(rule.startswith('allow-'), f'unknown permission {permission}')
        command = rule[len('allow-'):].replace('-', '_')
        need(command in m['commands'], f'unknown permission {permission}')
        return [(m['group'], command)]

    grants = {}
    cap_dir = os.path.join(config_dir, 'capabilities')
    for name in sorted(os.listdir(cap_dir)):
        if not name.endswith('.json'):
            continue
        cap = load_json(os.path.join(cap_dir, name))
        need(cap.get('local') is True, f'{name}: only local pages are ever granted')
        need(cap.get('windows') == ['main'], f'{name}: grants name the main window only')
        for permission in cap['permissions']:
            for group, command in expand(permission):
                entry = {'context': 'local', 'windows': list(cap['windows']), 'webviews': [], 'scope': None}
                grants.setdefault(f'plugin:{group}|{command}', []).append(entry)
    return dict(sorted(grants.items())), sorted(manifests)


def window_icon():
    """A white mark on a transparent ground: the shape lives in the alpha channel."""
    size = 32
    out = bytearray()
    for y in range(size):
        for x in range(size):
            inside = 4 <= x <= 27 and 4 <= y <= 27
            stem = 7 <= x <= 12
            # the two arms of the K meet the stem at the middle row
            upper = abs((x - 12) - (15 - y)) <= 3 and x >= 12 and y <= 16
            lower = abs((x - 12) - (y - 16)) <= 3 and x >= 12 and y >= 15
            a = 255 if inside and (stem or upper or lower) else 0
            out += bytes((255, 255, 255, a))
    return bytes(out)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(path + '.tmp', path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--config-dir', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--icon-out', required=True)
    ap.add_argument('--arch', required=True)
    ap.add_argument('--set', action='append', default=[], metavar='NAME=VALUE')
    args = ap.parse_args()
    settings = dict(s.split('=', 1) for s in args.set)
    try:
        cfg = fill_settings(load_json(os.path.join(args.config_dir, 'korvel.conf.json')), settings)
        check_config(cfg)
        cfg['app']['security']['csp'] = policy_text(cfg['app']['security']['csp'], cfg['appScheme'])
        grants, manifests = resolve_grants(args.config_dir)
    except (ConfigError, KeyError, TypeError, ValueError) as e:
        print(f'error: application configuration: {e}', file=sys.stderr)
        return 1
    context = {
        'config': cfg,
        'grants': grants,
        'permissionManifests': manifests,
        'updater': {'target': 'linux', 'arch': args.arch},
    }
    text = json.dumps(context, ensure_ascii=False, indent=1, sort_keys=False) + '\n'
    write_if_changed(args.out, text.encode('utf-8'))
    write_if_changed(args.icon_out, window_icon())
    return 0


if __name__ == '__main__':
    sys.exit(main())
