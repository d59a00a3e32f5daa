// The frame element of every player page: one iframe of the game, a hidden ad slot, the
// sign-in dialog a game may ask for, and the message protocol between page and game.
import {
  forwardRef,
  lazy,
  Suspense,
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
  type IframeHTMLAttributes,
  type RefObject,
} from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { api } from '../lib/api';
import { DEFAULT_LANGUAGE } from '../lib/i18n/languages';
import { splitLanguagePath } from '../lib/i18n/paths';
import { localStore, StorageKey } from '../lib/storage';
import { bootstrapLocale, buildIdOf, releaseOf } from './protocol/bootstrap';
import { FrameHost, type AdAnswer, type FrameHostProps } from './protocol/frameHost';
import { fromFrameWindow, GAME_READY_MESSAGE, messageData } from './protocol/messages';
import { safeFrameSource } from './playUrl';

const AuthPromptModal = lazy(() => import('../auth/AuthPromptModal').then((m) => ({ default: m.AuthPromptModal })));

export interface GameFrameHandle {
  sendBootstrap(): void;
  sendAdPolicy(): void;
  sendLocale(): void;
  iframe(): HTMLIFrameElement | null;
}

export interface GameFrameProps extends Omit<IframeHTMLAttributes<HTMLIFrameElement>, 'onLoad' | 'ref'> {
  gameId: number | null;
  playGameId?: string | null;
  vanityAddress?: string | null;
  adsEnabled?: boolean;
  adFormats?: string[];
  adMinIntervalMs?: number;
  showAd?: (format: string, context: unknown) => Promise<AdAnswer> | AdAnswer;
  onAdResult?: (result: Record<string, unknown>) => void;
  frameRef?: RefObject<HTMLIFrameElement | null>;
  studio?: boolean;
  liveRelease?: { live_release_number?: unknown; live_play_url?: string | null } | null;
  onLoad?: () => void;
  /** The app host answers sign-in requests false at once. */
  refuseSignIn?: boolean;
  /** Changing it remounts the iframe (a retry after a failure). */
  frameKey?: number;
}

const notConfigured = (): AdAnswer => ({ shown: false, reason: 'not_configured' });

/** Whether the language was chosen: a non-default prefix in the address, or the default picked by hand. */
export function localeChosen(pathname: string, language: string, picked: string | null): boolean {
  const { language: fromPath } = splitLanguagePath(pathname);
  if (fromPath !== DEFAULT_LANGUAGE) return true;
  return bootstrapLocale(language) === DEFAULT_LANGUAGE && picked === DEFAULT_LANGUAGE;
}

/** True once the game in the frame said it is ready while the frame had this key. */
export function useGameReady(frameRef: RefObject<HTMLIFrameElement | null>, frameKey: number | string): boolean {
  const [readyKey, setReadyKey] = useState<number | string | null>(null);
  useEffect(() => {
    const onMessage = (e: MessageEvent) => {
      if (!fromFrameWindow(e, frameRef.current)) return;
      if (messageData(e.data)?.type === GAME_READY_MESSAGE) setReadyKey(frameKey);
    };
    window.addEventListener('message', onMessage);
    return () => window.removeEventListener('message', onMessage);
  }, [frameRef, frameKey]);
  return readyKey === frameKey;
}

export const GameFrame = forwardRef<GameFrameHandle, GameFrameProps>(function GameFrame(props, ref) {
  const {
    gameId,
    playGameId = null,
    vanityAddress,
    adsEnabled,
    adFormats,
    adMinIntervalMs,
    showAd = notConfigured,
    onAdResult,
    frameRef: givenRef,
    studio = false,
    liveRelease,
    onLoad,
    refuseSignIn,
    frameKey = 0,
    src,
    onError,
    ...iframeProps
  } = props;
  const ownRef = useRef<HTMLIFrameElement | null>(null);
  const frameRef = givenRef ?? ownRef;
  const { isAuthenticated, loading } = useAuth();
  const { i18n } = useTranslation();
  const { pathname } = useLocation();
  const [signInOpen, setSignInOpen] = useState(false);
  const safeSrc = useMemo(() => safeFrameSource(src, window.location.href), [src]);
  const build = useMemo(() => buildIdOf(safeSrc), [safeSrc]);

  const language = i18n?.language ?? DEFAULT_LANGUAGE;
  const openSignIn = useCallback(() => {
    if (document.fullscreenElement) void document.exitFullscreen?.().catch(() => {});
    setSignInOpen(true);
  }, []);
  const hostProps: FrameHostProps = {
    gameId,
    playGameId,
    isAuthenticated,
    authLoading: loading,
    studio,
    locale: bootstrapLocale(language),
    localeChosen: localeChosen(pathname, language, localStore.get(StorageKey.languagePicked)),
    build,
    release: releaseOf(build, liveRelease),
    vanityAddress,
    adsEnabled,
    adFormats,
    adMinIntervalMs,
    showAd,
    onAdResult,
    onSignInRequest: openSignIn,
    refuseSignIn,
  };
  const signedInRef = useRef(isAuthenticated);
  signedInRef.current = isAuthenticated;
  const hostRef = useRef<FrameHost | null>(null);
  if (hostRef.current === null) {
    hostRef.current = new FrameHost({ api, frame: () => frameRef.current, signedInNow: () => signedInRef.current }, hostProps);
  }
  const host = hostRef.current;

  useEffect(() => {
    host.update(hostProps);
    if (signInOpen && isAuthenticated) setSignInOpen(false);
  });
  useEffect(() => {
    const onMessage = (e: MessageEvent) => host.handleMessage(e);
    window.addEventListener('message', onMessage);
    return () => {
      window.removeEventListener('message', onMessage);
    };
  }, [host]);
  useEffect(() => {
    host.start();
    return () => host.dispose();
  }, [host]);

  // React does not wire the error event of an iframe: listen on the element itself.
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;
  const frameEl = frameRef.current;
  useEffect(() => {
    const el = frameRef.current;
    if (!el) return;
    const listener = (e: Event) => onErrorRef.current?.(e as unknown as React.SyntheticEvent<HTMLIFrameElement>);
    el.addEventListener('error', listener);
    return () => el.removeEventListener('error', listener);
  }, [frameRef, frameEl, frameKey, safeSrc]);

  useImperativeHandle(
    ref,
    () => ({
      sendBootstrap: () => host.sendBootstrap(),
      sendAdPolicy: () => host.sendAdPolicy(),
      sendLocale: () => host.sendLocale(),
      iframe: () => frameRef.current,
    }),
    [host, frameRef],
  );

  const handleLoad = () => {
    // First of all: a game that (re)loads gets its bootstrap again.
    host.sendBootstrap();
    onLoad?.();
  };
  const closeSignIn = () => {
    setSignInOpen(false);
    host.signInDialogClosed();
  };

  return (
    <>
      {safeSrc && <iframe key={frameKey} ref={frameRef} src={safeSrc} onLoad={handleLoad} {...iframeProps} />}
      <div data-korvel-ad-slot="" hidden aria-hidden="true" />
      {signInOpen && (
        <Suspense fallback={null}>
          <AuthPromptModal open onClose={closeSignIn} returnHere onSignedIn={() => setSignInOpen(false)} />
        </Suspense>
      )}
    </>
  );
});
