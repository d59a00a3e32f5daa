// The app-host page's link to the mobile application: the bridge (only in the top window
// with the application's channel), the session it hands over, the start message, and
// the game's ready and error reports passed on to the application.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { api } from '../lib/api';
import { IN_APP_HOST } from '../lib/inApp/inAppHost';
import { localStore, StorageKey } from '../lib/storage';
import { AppBridge, type AppMessage } from './appBridge';
import { postToGame } from './protocol/messages';

export const SESSION_WAIT_MS = 4000;
export const READY_FALLBACK_MS = 5000;
const READY_REPORTS_MAX = 10;
const ERROR_REPORTS_MAX = 20;

interface AppWindow extends Window {
  ReactNativeWebView?: { postMessage?: (text: string) => void };
  __korvelAppReceive?: (message: unknown) => void;
}

/** Inside the mobile application: the host flag, or its channel. */
export function insideApp(win: AppWindow = window as AppWindow): boolean {
  return IN_APP_HOST || typeof win.ReactNativeWebView?.postMessage === 'function';
}

/** The bridge exists only in the top window and with the application's channel. */
function channelOf(win: AppWindow): ((text: string) => void) | null {
  const post = win.ReactNativeWebView?.postMessage;
  if (win.top !== win || typeof post !== 'function') return null;
  return (text) => post.call(win.ReactNativeWebView, text);
}

const reHelloSetting = (import.meta.env.VITE_KORVEL_APP_REHELLO ?? '').trim().toLowerCase();

export interface AppHostState {
  inApp: boolean;
  /** The session arrived or its wait ran out: requests may go. */
  sessionSettled: boolean;
  start: Extract<AppMessage, { type: 'start' }> | null;
  bridge: AppBridge | null;
}

export function useAppHost(): AppHostState {
  const inApp = insideApp();
  const [sessionSettled, setSettled] = useState(!inApp);
  const [start, setStart] = useState<AppHostState['start']>(null);
  const [bridge, setBridge] = useState<AppBridge | null>(null);
  const startRef = useRef(start);
  startRef.current = start;

  useEffect(() => {
    if (!inApp) return;
    const timer = setTimeout(() => setSettled(true), SESSION_WAIT_MS);
    const win = window as AppWindow;
    const post = channelOf(win);
    if (!post) return () => clearTimeout(timer);
    const routeId = window.location.pathname.split('/').filter(Boolean).pop() ?? '';
    const b = new AppBridge(routeId, {
      post,
      visible: () => document.visibilityState === 'visible',
      reHello: !['off', 'false', '0'].includes(reHelloSetting),
    });
    b.handlers.session = (m) => {
      // Checked by the bridge: the scheme is Token or Bearer and the token is one word.
      api.setInAppAuth(m.scheme && m.token ? () => ({ scheme: m.scheme!, token: m.token! }) : null);
      localStore.set(StorageKey.playGuestDevice, m.guestId, { keepStored: true });
      setSettled(true);
    };
    b.handlers.start = (m) => {
      if (!startRef.current) setStart(m);
    };
    win.__korvelAppReceive = (message) => b.receive(message);
    setBridge(b);
    b.start();
    return () => {
      clearTimeout(timer);
      b.dispose();
      if (win.__korvelAppReceive) delete win.__korvelAppReceive;
      api.setInAppAuth(null);
    };
  }, [inApp]);

  return { inApp, sessionSettled, start, bridge };
}

/**
 * Passes the game's reports on to the application: its first ready (or, 5 s after the
 * frame loaded with neither, a ready anyway) and its errors; pause, resume and sound go
 * to the game. Messages count only from the frame's window and its source's origin.
 */
export function useGameToApp(
  bridge: AppBridge | null,
  frameRef: RefObject<HTMLIFrameElement | null>,
  source: string | null,
  loaded: boolean,
) {
  const muted = useRef(false);
  const ready = useRef(false);
  useEffect(() => {
    if (!bridge || !source) return;
    let origin: string;
    try {
      origin = new URL(source, window.location.href).origin;
    } catch {
      return;
    }
    let readies = 0;
    let errors = 0;
    const sendReady = () => {
      if (ready.current || readies >= READY_REPORTS_MAX) return;
      readies++;
      ready.current = true;
      bridge.send('game-ready');
    };
    const onMessage = (e: MessageEvent) => {
      if (e.source !== frameRef.current?.contentWindow || e.origin !== origin) return;
      const type = (e.data as { type?: unknown } | null)?.type;
      if (type === 'korvel-ready') sendReady();
      else if (type === 'game-error' && errors < ERROR_REPORTS_MAX) {
        errors++;
        bridge.send('game-error');
      }
    };
    window.addEventListener('message', onMessage);
    const toGame = (message: { type: string; [key: string]: unknown }) => postToGame(frameRef.current, message, window.location.href);
    bridge.handlers.pause = () => {
      toGame({ type: 'korvel-pause' });
      toGame({ type: 'set-muted', muted: true });
    };
    bridge.handlers.resume = () => {
      toGame({ type: 'korvel-resume' });
      toGame({ type: 'set-muted', muted: muted.current });
    };
    bridge.handlers.sound = (m) => {
      muted.current = m;
      toGame({ type: 'set-muted', muted: m });
    };
    bridge.handlers.reconnect = () => {
      if (ready.current) bridge.send('game-ready');
    };
    const fallback = loaded ? setTimeout(sendReady, READY_FALLBACK_MS) : null;
    return () => {
      window.removeEventListener('message', onMessage);
      if (fallback) clearTimeout(fallback);
    };
  }, [bridge, frameRef, source, loaded]);
}
