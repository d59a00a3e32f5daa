// A prompt's attachments: style and character references (prepared, then uploaded with
// retries), screenshots from the preview (at most four) and uploaded assets (scanned).
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../../auth/AuthProvider';
import type { ApiClient } from '../../lib/api/client';
import { deleteAsset, uploadAsset, uploadErrorText, withRetry, type UploadedAsset } from '../../lib/uploads/assetUpload';
import { ImageTooLargeError, prepareImage } from './prepareImage';
import { MAX_REFERENCE_GAMES, type ReferenceGame } from './referenceGames';

export const MAX_SCREENSHOTS = 4;
const SCREENSHOT_LIMIT_MS = 45_000;
const MiB = 1024 * 1024;

export interface ReferenceImage {
  id: string;
  kind: 'style' | 'omni';
  preview: string;
  url?: string;
  status: 'preparing' | 'uploading' | 'done' | 'failed';
  error?: string;
  file: File;
}
export interface Screenshot {
  preview: string;
  url?: string;
  status: 'uploading' | 'done' | 'failed';
}
export interface AssetAttachment {
  tempId: string;
  file: File;
  status: 'uploading' | 'scanning' | 'clean' | 'error';
  progress: number;
  asset?: UploadedAsset;
  errorMessage?: string;
  canRetry: boolean;
}

type T = (key: string, vars?: Record<string, unknown>) => string;

async function uploadReference(api: ApiClient, file: Blob, type: string, timeout: number, name = 'image.png'): Promise<string> {
  const form = new FormData();
  form.append('image', file, name);
  form.append('reference_type', type);
  const answer = await api.post<{ image_url?: string }>('/games/upload-reference-image/', form, { timeout });
  if (!answer.image_url) throw new Error('no image_url');
  return answer.image_url;
}

const serverError = (error: unknown) => {
  const body = (error as { response?: { data?: { error?: unknown } } })?.response?.data;
  return typeof body?.error === 'string' ? body.error : null;
};

export function useAttachments(t: T, notify: (text: string) => void) {
  const { api } = useAuth();
  const [references, setReferences] = useState<ReferenceImage[]>([]);
  const [screenshots, setScreenshots] = useState<Screenshot[]>([]);
  const [assets, setAssets] = useState<AssetAttachment[]>([]);
  const [games, setGames] = useState<ReferenceGame[]>([]);
  const controllers = useRef(new Map<string, AbortController>());
  const shotsRef = useRef(screenshots);
  shotsRef.current = screenshots;

  const patchRef = (id: string, patch: Partial<ReferenceImage>) =>
    setReferences((list) => list.map((r) => (r.id === id ? { ...r, ...patch } : r)));

  const runReference = useCallback(
    async (ref: ReferenceImage) => {
      try {
        patchRef(ref.id, { status: 'preparing', error: undefined });
        const prepared = await prepareImage(ref.file);
        patchRef(ref.id, { status: 'uploading' });
        const timeout = Math.max(60_000, (prepared.size / MiB) * 20_000);
        const url = await withRetry(() => uploadReference(api, prepared, ref.kind, timeout, prepared.name), { retries: 2 });
        patchRef(ref.id, { status: 'done', url });
      } catch (error) {
        const text = error instanceof ImageTooLargeError ? t('prompt.imageTooLarge') : (serverError(error) ?? t('prompt.referenceFailed'));
        patchRef(ref.id, { status: 'failed', error: text });
      }
    },
    [api, t],
  );

  const addReference = useCallback(
    (file: File, kind: 'style' | 'omni') => {
      const ref: ReferenceImage = {
        id: `ref-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`,
        kind,
        preview: URL.createObjectURL(file),
        status: 'preparing',
        file,
      };
      setReferences((list) => [...(kind === 'omni' ? list.filter((r) => r.kind !== 'omni') : list), ref]);
      void runReference(ref);
    },
    [runReference],
  );

  const uploadShot = useCallback(
    async (preview: string) => {
      const set = (patch: Partial<Screenshot>) =>
        setScreenshots((list) => list.map((s) => (s.preview === preview ? { ...s, ...patch } : s)));
      set({ status: 'uploading' });
      try {
        const blob = await (await fetch(preview)).blob();
        const url = await uploadReference(api, blob, 'screenshot', SCREENSHOT_LIMIT_MS, 'screenshot.png');
        set({ status: 'done', url });
      } catch {
        set({ status: 'failed' });
        notify(t('prompt.screenshotFailed'));
      }
    },
    [api, notify, t],
  );

  const attachScreenshot = useCallback(
    (dataUrl: string) => {
      const held = shotsRef.current;
      if (held.some((s) => s.preview === dataUrl)) return;
      if (held.length >= MAX_SCREENSHOTS) {
        notify(t('prompt.screenshotLimit', { limit: MAX_SCREENSHOTS }));
        return;
      }
      shotsRef.current = [...held, { preview: dataUrl, status: 'uploading' }];
      setScreenshots(shotsRef.current);
      void uploadShot(dataUrl);
    },
    [notify, t, uploadShot],
  );

  const runAsset = useCallback(
    async (item: AssetAttachment) => {
      const controller = new AbortController();
      controllers.current.set(item.tempId, controller);
      const set = (patch: Partial<AssetAttachment>) =>
        setAssets((list) => list.map((a) => (a.tempId === item.tempId ? { ...a, ...patch } : a)));
      set({ status: 'uploading', progress: 0, errorMessage: undefined });
      try {
        const asset = await uploadAsset(
          api,
          item.file,
          (p) => set({ progress: p.percentage, status: p.percentage >= 100 ? 'scanning' : 'uploading' }),
          { signal: controller.signal },
        );
        if (asset.scan_status === 'clean') set({ status: 'clean', asset, progress: 100 });
        else if (asset.scan_status === 'malicious') {
          set({ status: 'error', errorMessage: t('prompt.assetBlocked'), canRetry: false });
          void deleteAsset(api, asset.id).catch(() => {});
        } else set({ status: 'error', errorMessage: t('prompt.assetScanFailed'), canRetry: true, asset });
      } catch (error) {
        if (controller.signal.aborted) return;
        set({ status: 'error', errorMessage: uploadErrorText(error, t), canRetry: true });
      } finally {
        controllers.current.delete(item.tempId);
      }
    },
    [api, t],
  );

  const addAssets = useCallback(
    (files: File[]) => {
      const items = files.map((file): AssetAttachment => ({
        tempId: `asset-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`,
        file,
        status: 'uploading',
        progress: 0,
        canRetry: false,
      }));
      setAssets((list) => [...list, ...items]);
      for (const item of items) void runAsset(item);
    },
    [runAsset],
  );

  const removeAsset = useCallback(
    (tempId: string) => {
      controllers.current.get(tempId)?.abort();
      setAssets((list) => {
        const gone = list.find((a) => a.tempId === tempId);
        if (gone?.asset) void deleteAsset(api, gone.asset.id).catch(() => {});
        return list.filter((a) => a.tempId !== tempId);
      });
    },
    [api],
  );

  const retry = useCallback(
    (id: string) => {
      const ref = references.find((r) => r.id === id);
      if (ref) return void runReference(ref);
      const shot = screenshots.find((s) => s.preview === id);
      if (shot) return void uploadShot(shot.preview);
      const asset = assets.find((a) => a.tempId === id);
      if (asset) void runAsset(asset);
    },
    [references, screenshots, assets, runReference, uploadShot, runAsset],
  );

  const clear = useCallback(() => {
    setReferences([]);
    shotsRef.current = [];
    setScreenshots([]);
    setAssets([]);
    setGames([]);
  }, []);

  const addGame = useCallback((game: ReferenceGame) => {
    setGames((list) => (list.length >= MAX_REFERENCE_GAMES || list.some((g) => g.id === game.id) ? list : [...list, game]));
  }, []);

  useEffect(() => () => controllers.current.forEach((c) => c.abort()), []);

  const pending =
    references.some((r) => r.status === 'preparing' || r.status === 'uploading') ||
    screenshots.some((s) => s.status === 'uploading') ||
    assets.some((a) => a.status === 'uploading' || a.status === 'scanning');
  const hasAny =
    references.some((r) => r.status === 'done') ||
    screenshots.some((s) => s.status === 'done') ||
    assets.some((a) => a.status === 'clean') ||
    games.length > 0;

  return {
    references,
    screenshots,
    assets,
    games,
    pending,
    hasAny,
    addReference,
    attachScreenshot,
    addAssets,
    removeAsset,
    retry,
    clear,
    addGame,
    removeGame: (id: number) => setGames((l) => l.filter((g) => g.id !== id)),
    /** Games given back with a returned prompt, only while none are attached. */
    restoreGames: (list: ReferenceGame[]) => setGames((held) => (held.length || !list.length ? held : list)),
    removeReference: (id: string) => setReferences((l) => l.filter((r) => r.id !== id)),
    removeScreenshot: (preview: string) => {
      shotsRef.current = shotsRef.current.filter((s) => s.preview !== preview);
      setScreenshots(shotsRef.current);
    },
    /** A change of game: captures and borrowed games belong to the game they were made for. */
    clearForGame: () => {
      shotsRef.current = [];
      setScreenshots([]);
      setGames([]);
    },
  };
}

export type Attachments = ReturnType<typeof useAttachments>;

/** The send options the attachments contribute. */
export function attachmentOptions(a: Pick<Attachments, 'references' | 'screenshots' | 'assets' | 'games'>) {
  const done = a.references.filter((r) => r.status === 'done' && r.url);
  const clean = a.assets.filter((x) => x.status === 'clean' && x.asset);
  return {
    styleReferenceUrls: done.filter((r) => r.kind === 'style').map((r) => r.url as string),
    omniReferenceUrl: done.find((r) => r.kind === 'omni')?.url ?? null,
    screenshotUrls: a.screenshots.filter((s) => s.status === 'done' && s.url).map((s) => s.url as string),
    assetIds: clean.map((x) => x.asset!.id),
    __assetMeta: clean.map((x) => ({ id: x.asset!.id, filename: x.asset!.filename, asset_kind: x.asset!.asset_kind, size: x.asset!.size })),
    ...(a.games.length
      ? { referenceGameIds: a.games.map((g) => g.id), referenceGames: a.games.map((g) => ({ id: g.id, name: g.name })) }
      : {}),
  };
}
