// The asset gallery of the Assets place: the game's assets by group (or as a file
// tree), a detail view with the right viewer, and the regenerate and delete requests
// that go to the agent through the chat.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Modal } from '../../components/kit/overlay/Modal';
import { StorageKey } from '../../lib/storage';
import { useStudioChat, useStudioGame, useStudioGeneration } from '../StudioProvider';
import type { ArtItem } from '../canvas/canvasRules';
import { useLiveArtwork } from '../canvas/useLiveArtwork';
import { useStudioText, type StudioText } from '../layout/texts';
import { useResizableWidth } from '../layout/useResizableWidth';
import {
  assetForFile,
  assetReady,
  assetTree,
  cardLook,
  cardPicture,
  deletePrompt,
  fileSizeText,
  GALLERY_ORDER,
  galleryGroup,
  regeneratePrompt,
  type GalleryAsset,
  type TreeNode,
} from './gallery';
import { AssetViewer } from './AssetViewer';

const NO_ASSETS: ArtItem[] = [];

const GROUP_LABEL: Record<string, [string, string]> = {
  '3d_models': ['assets.group.models', '3D Models'],
  textures: ['assets.group.textures', 'Textures'],
  images: ['assets.group.images', 'Images'],
  ui: ['assets.group.ui', 'UI'],
  audio: ['assets.group.audio', 'Audio'],
};

function Card({ asset, onOpen, tx }: { asset: GalleryAsset; onOpen: () => void; tx: StudioText }) {
  const look = cardLook(asset);
  const picture = cardPicture(asset);
  const ready = assetReady(asset);
  return (
    <button
      type="button"
      className="flex flex-col gap-1 rounded border border-neutral-200 p-1 text-left text-xs disabled:opacity-60"
      disabled={!ready}
      onClick={onOpen}
      data-testid="asset-card"
      data-id={asset.id}
    >
      <span className="relative flex aspect-square items-center justify-center overflow-hidden bg-neutral-100">
        {picture ? (
          <img src={picture} alt="" className="h-full w-full object-contain" />
        ) : (
          <span style={{ color: look.color }} data-icon={look.icon} aria-hidden>
            ■
          </span>
        )}
        {ready && asset.has_animations ? (
          <span className="absolute right-1 top-1" title={tx('assets.hasAnimations', 'Has animations')}>
            ▶
          </span>
        ) : null}
      </span>
      <span className="truncate font-medium">{asset.name}</span>
      <span className="text-neutral-500">{ready ? look.label : tx('assets.generating', 'Generating')}</span>
    </button>
  );
}

function Tree({
  nodes,
  depth,
  selectedUrl,
  onPick,
  tx,
}: {
  nodes: TreeNode[];
  depth: number;
  selectedUrl: string | null;
  onPick: (n: TreeNode) => void;
  tx: StudioText;
}) {
  return (
    <ul>
      {nodes.map((n) =>
        n.type === 'directory' ? (
          <li key={n.path}>
            <details open={depth < 2}>
              <summary style={{ paddingLeft: 12 * depth + 8 }} className="cursor-pointer text-sm">
                {n.name}
              </summary>
              <Tree nodes={n.children ?? []} depth={depth + 1} selectedUrl={selectedUrl} onPick={onPick} tx={tx} />
            </details>
          </li>
        ) : (
          <li key={n.path}>
            <button
              type="button"
              style={{ paddingLeft: 12 * depth + 22 }}
              className={`flex w-full justify-between pr-2 text-left text-sm ${n.url === selectedUrl ? 'bg-blue-100' : ''}`}
              onClick={() => onPick(n)}
            >
              <span className="truncate">{n.name}</span>
              <span className="text-neutral-500">{fileSizeText(n.size_bytes)}</span>
            </button>
          </li>
        ),
      )}
    </ul>
  );
}

function RegenerateEditor({
  asset,
  onCancel,
  onSend,
  tx,
}: {
  asset: GalleryAsset;
  onCancel: () => void;
  onSend: (prompt: string) => void;
  tx: StudioText;
}) {
  const [text, setText] = useState(asset.generation_prompt ?? '');
  const box = useRef<HTMLTextAreaElement | null>(null);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, []);
  return (
    <div className="flex flex-col gap-2">
      <textarea
        ref={box}
        rows={4}
        aria-label={tx('assets.regeneratePrompt', 'Regenerate prompt')}
        placeholder={tx('assets.regeneratePlaceholder', 'Describe what you want this asset to look / sound like…')}
        className="rounded border p-2 text-sm"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Escape') onCancel();
          if (e.key === 'Enter' && (e.metaKey || e.ctrlKey)) onSend(text);
        }}
      />
      <div className="flex gap-2">
        <button type="button" className="rounded border px-3 py-1" onClick={onCancel}>
          {tx('assets.cancel', 'Cancel')}
        </button>
        <button type="button" className="rounded bg-neutral-900 px-3 py-1 text-white" onClick={() => onSend(text)}>
          {tx('assets.regenerate', 'Regenerate')}
        </button>
      </div>
    </div>
  );
}

function DeleteDialog({
  asset,
  onClose,
  onDelete,
  tx,
}: {
  asset: GalleryAsset;
  onClose: () => void;
  onDelete: () => Promise<boolean>;
  tx: StudioText;
}) {
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);
  const parts = asset.id.split('/');
  const file = parts.pop() ?? asset.id;
  const folder = parts.join('/');
  const run = async () => {
    setRunning(true);
    setFailed(false);
    const ok = await onDelete().catch(() => false);
    setRunning(false);
    if (ok) onClose();
    else setFailed(true);
  };
  return (
    <Modal
      open
      onClose={onClose}
      role="alertdialog"
      title={tx('assets.delete', 'Delete asset')}
      description={
        folder
          ? tx('assets.deleteAskIn', 'Are you sure you want to delete "{{file}}" from {{folder}}?', { file, folder })
          : tx('assets.deleteAsk', 'Are you sure you want to delete "{{file}}"?', { file })
      }
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className="rounded border px-3 py-1" onClick={onClose}>
            {tx('assets.cancel', 'Cancel')}
          </button>
          <button type="button" className="rounded bg-red-700 px-3 py-1 text-white" disabled={running} onClick={() => void run()}>
            {running ? tx('assets.deleting', 'Deleting…') : tx('assets.delete', 'Delete asset')}
          </button>
        </div>
      }
    >
      <p className="text-sm">
        {tx(
          'assets.deleteText',
          "This is permanent — the AI will remove the file from the game, clean up any references to it, and rebuild so it's gone next play.",
        )}
      </p>
      {failed ? <p className="text-sm text-red-700">{tx('assets.deleteFailed', "That didn't go through. Try again.")}</p> : null}
    </Modal>
  );
}

export function AssetGallery({ embedded = true, onAfterSend }: { embedded?: boolean; onAfterSend?: () => void }) {
  const tx = useStudioText();
  const { currentGame } = useStudioGame();
  const { isGenerating, projectTemplate } = useStudioGeneration();
  const { sendMessage } = useStudioChat();
  const live = useLiveArtwork();
  const derived = !!(currentGame as { template_derived_from?: unknown } | null)?.template_derived_from;
  const hide = embedded && derived && isGenerating;
  const assets = hide ? NO_ASSETS : live.items;
  const tree = useMemo(() => assetTree(assets), [assets]);
  const [selected, setSelected] = useState<GalleryAsset | null>(null);
  const [view, setView] = useState<'grid' | 'files'>('grid');
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const opened = useRef(false);
  const side = useResizableWidth({ defaultPx: 220, minPx: 180, maxPx: 480, storageKey: StorageKey.assetTreeWidth });

  // The first ready character opens once per mounting.
  useEffect(() => {
    if (opened.current) return;
    const character = assets.find((a) => a.type === 'character' && assetReady(a));
    if (character) {
      opened.current = true;
      setSelected(character);
    }
  }, [assets]);

  const select = (asset: GalleryAsset | null) => {
    setSelected(asset);
    setEditing(false);
  };
  const send = async (text: string, source: string) => {
    const result = await sendMessage(text, { source });
    onAfterSend?.();
    return result !== 'failed';
  };
  const godot = currentGame?.engine_kind === 'godot';

  const header: ReactNode = (
    <div className="flex items-center gap-3">
      {selected ? (
        <button type="button" className="underline" onClick={() => select(null)}>
          {tx('assets.back', 'Back to gallery')}
        </button>
      ) : null}
      {isGenerating ? (
        <span className="flex items-center gap-1">
          <span className="h-2 w-2 animate-pulse rounded-full bg-amber-500" />
          {tx('assets.generatingAll', 'Assets generating')}
        </span>
      ) : !embedded ? (
        <span>{tx('assets.preview', 'Asset preview')}</span>
      ) : null}
      <span className="flex-1" />
      {!selected && tree.length > 0 ? (
        <div role="radiogroup" className="flex gap-1">
          <button
            type="button"
            role="radio"
            aria-checked={view === 'grid'}
            title={tx('assets.gridView', 'Grid view')}
            onClick={() => setView('grid')}
          >
            {tx('assets.grid', 'Grid')}
          </button>
          <button
            type="button"
            role="radio"
            aria-checked={view === 'files'}
            title={tx('assets.folderView', 'Folder view')}
            onClick={() => setView('files')}
          >
            {tx('assets.files', 'Files')}
          </button>
        </div>
      ) : null}
      <span className="text-sm text-neutral-500">
        {tx('assets.count', assets.length === 1 ? '{{count}} asset' : '{{count}} assets', { count: assets.length })}
      </span>
    </div>
  );

  if (selected) {
    return (
      <div className="flex flex-col gap-3" data-testid="asset-gallery">
        {header}
        <div className="flex min-h-[360px] gap-2">
          {tree.length > 0 ? (
            <>
              <div style={{ width: side.width }} className="shrink-0 overflow-y-auto border-r">
                <Tree
                  nodes={tree}
                  depth={0}
                  selectedUrl={selected.url}
                  onPick={(n) => {
                    const a = assetForFile(n, assets);
                    if (a) select(a);
                  }}
                  tx={tx}
                />
              </div>
              <div
                role="separator"
                aria-orientation="vertical"
                aria-label={tx('assets.resizeTree', 'Resize asset tree')}
                className="w-1 cursor-col-resize bg-neutral-200"
                onMouseDown={side.startResize}
              />
            </>
          ) : null}
          <div className="flex min-w-0 flex-1 flex-col gap-2" data-testid="asset-detail" data-id={selected.id}>
            <h3 className="font-semibold">{selected.name}</h3>
            <div className="min-h-[240px] flex-1">
              <AssetViewer
                key={selected.id}
                asset={selected}
                template={typeof projectTemplate === 'string' ? projectTemplate : null}
                tx={tx}
              />
            </div>
            {!isGenerating ? (
              editing ? (
                <RegenerateEditor
                  key={selected.id}
                  asset={selected}
                  onCancel={() => setEditing(false)}
                  onSend={(prompt) => {
                    setEditing(false);
                    void send(regeneratePrompt(selected.id, prompt), 'asset-regenerate');
                  }}
                  tx={tx}
                />
              ) : (
                <div className="flex gap-2">
                  <button type="button" className="rounded border px-3 py-1" onClick={() => setEditing(true)}>
                    {tx('assets.regenerate', 'Regenerate')}
                  </button>
                  <button type="button" className="rounded border px-3 py-1 text-red-700" onClick={() => setDeleting(true)}>
                    {tx('assets.delete', 'Delete asset')}
                  </button>
                </div>
              )
            ) : null}
          </div>
        </div>
        {deleting ? (
          <DeleteDialog
            asset={selected}
            onClose={() => setDeleting(false)}
            onDelete={() => send(deletePrompt(selected.id, godot), 'asset-delete')}
            tx={tx}
          />
        ) : null}
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-3" data-testid="asset-gallery">
      {header}
      {view === 'files' ? (
        tree.length === 0 ? (
          <p>{tx('assets.noneFound', 'No assets found')}</p>
        ) : (
          <Tree
            nodes={tree}
            depth={0}
            selectedUrl={null}
            onPick={(n) => {
              const a = assetForFile(n, assets);
              if (a) select(a);
            }}
            tx={tx}
          />
        )
      ) : (
        GALLERY_ORDER.map((group) => {
          const inGroup = assets.filter((a) => galleryGroup(a) === group);
          if (inGroup.length === 0) return null;
          return (
            <section key={group} className="flex flex-col gap-2">
              <h3 className="font-semibold">
                {tx(GROUP_LABEL[group][0], GROUP_LABEL[group][1])} <span className="text-neutral-500">{inGroup.length}</span>
              </h3>
              <div className="grid grid-cols-2 gap-2 sm:grid-cols-3 lg:grid-cols-5">
                {inGroup.map((a) => (
                  <Card key={a.id} asset={a} onOpen={() => select(a)} tx={tx} />
                ))}
              </div>
            </section>
          );
        })
      )}
    </div>
  );
}
